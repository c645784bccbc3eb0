/*
 * Checks the conversion of twips, 1440 to the inch, to whole pixels at a given dpi, first for
 * single lengths through a table of rows, then for a rectangle.
 */
#include "windows/twips.hpp"

#include <QtTest>

using zintrova::TwipsRect;

class TwipsTest : public QObject {
    Q_OBJECT

  private slots:
    void twipsToPixels_data();
    void twipsToPixels();
    void twipsRectScalesEveryEdge();
};

void TwipsTest::twipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("one pixel at 96 dpi") << 15 << 96.0 << 1;
    QTest::newRow("one inch at 96 dpi") << 1440 << 96.0 << 96;
    QTest::newRow("main window width") << 6435 << 96.0 << 429;
    QTest::newRow("zero") << 0 << 96.0 << 0;
    QTest::newRow("one inch at 120 dpi") << 1440 << 120.0 << 120;
    QTest::newRow("main window width at 144 dpi") << 6435 << 144.0 << 644; // 643.5 rounds up
    // 8 * 96 / 1440 = 0.53 and so 1, where the 7 in the next row gives 0.47 and so 0.
    QTest::newRow("half a pixel rounds up") << 8 << 96.0 << 1;
    QTest::newRow("less than half a pixel") << 7 << 96.0 << 0;
}

void TwipsTest::twipsToPixels() {
    QFETCH(int, twips);
    QFETCH(qreal, dpi);
    QFETCH(int, pixels);
    QCOMPARE(zintrova::twipsToPixels(twips, dpi), pixels);
}

void TwipsTest::twipsRectScalesEveryEdge() {
    // 15 twips make a pixel at 96 dpi and 7.5 at 192, so every value here divides evenly and
    // rounding plays no part: 1995 / 15 = 133 and 1995 / 7.5 = 266.
    QCOMPARE(zintrova::twipsToPixels(TwipsRect{1200, 1995, 6435, 3555}, 96.0),
             QRect(80, 133, 429, 237));
    QCOMPARE(zintrova::twipsToPixels(TwipsRect{1200, 1995, 6435, 3555}, 192.0),
             QRect(160, 266, 858, 474));
}

QTEST_MAIN(TwipsTest)
#include "twips_test.moc"
