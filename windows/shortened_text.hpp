#pragma once

#include <QString>

namespace zintrova {

/// Texts up to this many characters are shown whole: laying out a pasted megabyte in a message
/// kept the window from answering for half a minute.
constexpr qsizetype kLongestShownWhole = 200;

/// A text as the program shows it back: whole when it has at most `longest` characters,
/// otherwise its first and last `atEachEnd` characters around an ellipsis, followed by its length,
/// as in "1234567890…1234567890 (1,000,000 characters)". A character outside the basic plane is
/// never split.
QString shortenedText(const QString& text, qsizetype longest = kLongestShownWhole,
                      qsizetype atEachEnd = 10);

/// The place in the text that a place in its shortened form stands for: a place in either end
/// is that place in the text, the ellipsis stands for the left-out middle (its left side for the
/// end of the first part, its right side for the start of the last), and the length after it for
/// the text's end.
qsizetype placeInText(const QString& text, qsizetype shortenedPlace,
                      qsizetype longest = kLongestShownWhole, qsizetype atEachEnd = 10);

/// The place in the shortened form where a place in the text is seen: one in the left-out middle,
/// just after the ellipsis.
qsizetype placeInShortened(const QString& text, qsizetype place,
                           qsizetype longest = kLongestShownWhole, qsizetype atEachEnd = 10);

} // namespace zintrova
