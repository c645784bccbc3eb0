#include "windows/shortened_text.hpp"

#include <QLocale>

QString shortenedText(const QString& text, qsizetype longest, qsizetype atEachEnd) {
    if (text.size() <= longest || text.size() <= 2 * atEachEnd) {
        return text;
    }
    qsizetype head = atEachEnd;
    if (text.at(head - 1).isHighSurrogate()) {
        ++head;
    }
    qsizetype tail = atEachEnd;
    if (text.at(text.size() - tail).isLowSurrogate()) {
        ++tail;
    }
    // Grouped with commas in every locale, like the program's other texts.
    const QString length = QLocale(QLocale::English, QLocale::UnitedStates).toString(text.size());
    return text.left(head) + QChar(0x2026) + text.right(tail) +
           QStringLiteral(" (%1 characters)").arg(length);
}
