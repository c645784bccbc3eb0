/*
 * Tables of cases for the three functions that shorten a long text and translate cursor places
 * between the text and its short form. The first table fixes the form itself: two ends around an
 * ellipsis, then the length in brackets. The other two rest on that form and share one pair of
 * bounds, so a change in how the text is cut shifts the places they expect. Places lie between
 * characters, and those out of range go to the nearest end.
 */
#include "windows/shortened_text.hpp"

#include <QtTest>

namespace {

// Fifteen letters shortened at more than four to two at each end: "ab…no (15 characters)",
// where places 0 to 2 are in the first part, 3 to 5 in the last and 6 on to the length.
const QString kLetters = QStringLiteral("abcdefghijklmno");
// The longest length still shown whole; only from 5 characters is a text cut to these bounds.
constexpr qsizetype kLongest = 4;
constexpr qsizetype kAtEachEnd = 2;

} // namespace

class ShortenedTextTest : public QObject {
    Q_OBJECT

  private slots:
    void shortenedText_data();
    void shortenedText();
    void placeInText_data();
    void placeInText();
    void placeInShortened_data();
    void placeInShortened();
};

void ShortenedTextTest::shortenedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("longest");
    QTest::addColumn<qsizetype>("atEachEnd");
    QTest::addColumn<QString>("shortened");
    const QString ellipsis(QChar(0x2026));
    // Two QChars, so the row with the cuts counts 9 + 2 + 300 + 2 + 9 = 322, and each end keeps 11
    // instead of 10 rather than half a pair.
    const QString face = QStringLiteral("\U0001F600");
    QTest::newRow("empty") << QString() << qsizetype(200) << qsizetype(10) << QString();
    QTest::newRow("200 characters, whole") << QString(200, QLatin1Char('7')) << qsizetype(200)
                                           << qsizetype(10) << QString(200, QLatin1Char('7'));
    // 10 + 181 + 10 = 201, one past the limit that the row before just meets.
    QTest::newRow("201 characters")
        << QStringLiteral("1234567890") + QString(181, QLatin1Char('5')) +
               QStringLiteral("1234567890")
        << qsizetype(200) << qsizetype(10)
        << QStringLiteral("1234567890") + ellipsis + QStringLiteral("1234567890 (201 characters)");
    QTest::newRow("a million digits, grouped with commas")
        << QStringLiteral("1234567890").repeated(100000) << qsizetype(200) << qsizetype(10)
        << QStringLiteral("1234567890") + ellipsis +
               QStringLiteral("1234567890 (1,000,000 characters)");
    // A character outside the basic plane, two QChars, across the cut goes whole.
    QTest::newRow("an emoji across each cut")
        << QString(9, QLatin1Char('a')) + face + QString(300, QLatin1Char('b')) + face +
               QString(9, QLatin1Char('c'))
        << qsizetype(200) << qsizetype(10)
        << QString(9, QLatin1Char('a')) + face + ellipsis + face + QString(9, QLatin1Char('c')) +
               QStringLiteral(" (322 characters)");
    QTest::newRow("other bounds") << kLetters << kLongest << kAtEachEnd
                                  << QStringLiteral("ab") + ellipsis +
                                         QStringLiteral("no (15 characters)");
    // Four characters exceed the longest of 2, but two at each end already cover them and nothing
    // is left to drop.
    QTest::newRow("no longer than both ends, whole")
        << QStringLiteral("abcd") << qsizetype(2) << qsizetype(2) << QStringLiteral("abcd");
}

void ShortenedTextTest::shortenedText() {
    QFETCH(QString, text);
    QFETCH(qsizetype, longest);
    QFETCH(qsizetype, atEachEnd);
    QFETCH(QString, shortened);
    // The namespace is needed: the bare name would find this slot.
    QCOMPARE(zintrova::shortenedText(text, longest, atEachEnd), shortened);
}

void ShortenedTextTest::placeInText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("shortenedPlace");
    QTest::addColumn<qsizetype>("place");
    QTest::newRow("start") << kLetters << qsizetype(0) << qsizetype(0);
    QTest::newRow("before the start") << kLetters << qsizetype(-1) << qsizetype(0);
    QTest::newRow("left of the ellipsis: end of the first part")
        << kLetters << qsizetype(2) << qsizetype(2);
    // The ellipsis takes one place, so 3 is the first place after it and stands for 15 - 2 = 13.
    // Each place further adds one, so 4 gives 14.
    QTest::newRow("right of the ellipsis: start of the last part")
        << kLetters << qsizetype(3) << qsizetype(13);
    QTest::newRow("in the last part") << kLetters << qsizetype(4) << qsizetype(14);
    QTest::newRow("end of the last part") << kLetters << qsizetype(5) << qsizetype(15);
    // Places from 6 on fall in " (15 characters)" and have no letter of their own, so they count
    // as the end.
    QTest::newRow("on the length: the end") << kLetters << qsizetype(10) << qsizetype(15);
    QTest::newRow("a whole text, past its end")
        << QStringLiteral("abc") << qsizetype(5) << qsizetype(3);
}

void ShortenedTextTest::placeInText() {
    QFETCH(QString, text);
    QFETCH(qsizetype, shortenedPlace);
    QFETCH(qsizetype, place);
    QCOMPARE(zintrova::placeInText(text, shortenedPlace, kLongest, kAtEachEnd), place);
}

void ShortenedTextTest::placeInShortened_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("place");
    QTest::addColumn<qsizetype>("shortenedPlace");
    QTest::newRow("start") << kLetters << qsizetype(0) << qsizetype(0);
    QTest::newRow("end of the first part") << kLetters << qsizetype(2) << qsizetype(2);
    // Going back is not exact here: 7 gives 3, and 3 gives 13 in the table above.
    QTest::newRow("in the left-out middle: after the ellipsis")
        << kLetters << qsizetype(7) << qsizetype(3);
    QTest::newRow("start of the last part") << kLetters << qsizetype(13) << qsizetype(3);
    // 3 + (14 - 13) = 4.
    QTest::newRow("in the last part") << kLetters << qsizetype(14) << qsizetype(4);
    QTest::newRow("end") << kLetters << qsizetype(15) << qsizetype(5);
    QTest::newRow("a whole text, before its start")
        << QStringLiteral("abc") << qsizetype(-1) << qsizetype(0);
}

void ShortenedTextTest::placeInShortened() {
    QFETCH(QString, text);
    QFETCH(qsizetype, place);
    QFETCH(qsizetype, shortenedPlace);
    QCOMPARE(zintrova::placeInShortened(text, place, kLongest, kAtEachEnd), shortenedPlace);
}

QTEST_MAIN(ShortenedTextTest)
#include "shortened_text_test.moc"
