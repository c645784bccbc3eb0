#include "windows/shortened_text.hpp"

#include <QLocale>
#include <algorithm>

namespace zintrova {

namespace {

/// How many characters of each end a shortened text shows: none when it is shown whole.
struct Ends {
    qsizetype head = 0;
    qsizetype tail = 0;
};

Ends shownEnds(const QString& text, qsizetype longest, qsizetype atEachEnd) {
    if (text.size() <= longest || text.size() <= 2 * atEachEnd) {
        return {};
    }
    Ends ends{atEachEnd, atEachEnd};
    if (text.at(ends.head - 1).isHighSurrogate()) {
        ++ends.head;
    }
    if (text.at(text.size() - ends.tail).isLowSurrogate()) {
        ++ends.tail;
    }
    return ends;
}

} // namespace

QString shortenedText(const QString& text, qsizetype longest, qsizetype atEachEnd) {
    const Ends ends = shownEnds(text, longest, atEachEnd);
    if (ends.head == 0) {
        return text;
    }
    // Grouped with commas in every locale, like the program's other texts.
    const QString length = QLocale(QLocale::English, QLocale::UnitedStates).toString(text.size());
    return text.left(ends.head) + QChar(0x2026) + text.right(ends.tail) +
           QStringLiteral(" (%1 characters)").arg(length);
}

qsizetype placeInText(const QString& text, qsizetype shortenedPlace, qsizetype longest,
                      qsizetype atEachEnd) {
    const Ends ends = shownEnds(text, longest, atEachEnd);
    if (ends.head == 0) {
        return std::clamp<qsizetype>(shortenedPlace, 0, text.size());
    }
    if (shortenedPlace <= ends.head) {
        return std::max<qsizetype>(shortenedPlace, 0);
    }
    // Past the ellipsis, one place on.
    const qsizetype intoTail = shortenedPlace - ends.head - 1;
    return text.size() - ends.tail + std::min(intoTail, ends.tail);
}

qsizetype placeInShortened(const QString& text, qsizetype place, qsizetype longest,
                           qsizetype atEachEnd) {
    const Ends ends = shownEnds(text, longest, atEachEnd);
    if (ends.head == 0) {
        return std::clamp<qsizetype>(place, 0, text.size());
    }
    if (place <= ends.head) {
        return std::max<qsizetype>(place, 0);
    }
    const qsizetype tailStart = text.size() - ends.tail;
    return ends.head + 1 + std::clamp<qsizetype>(place - tailStart, 0, ends.tail);
}

} // namespace zintrova
