#pragma once

#include <QString>

/// Texts up to this many characters are shown whole: laying out a pasted megabyte in a message
/// kept the window from answering for half a minute.
constexpr qsizetype kLongestShownWhole = 200;

/// A text as the program shows it back: whole when it has at most `longest` characters,
/// otherwise its first and last `atEachEnd` characters around an ellipsis, followed by its length,
/// as in "1234567890…1234567890 (1,000,000 characters)". A character outside the basic plane is
/// never split.
QString shortenedText(const QString& text, qsizetype longest = kLongestShownWhole,
                      qsizetype atEachEnd = 10);
