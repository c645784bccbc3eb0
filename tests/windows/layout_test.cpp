#include "windows/layout.hpp"

#include <QLabel>
#include <QtTest>

class LayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void twipsToPixels_data();
    void twipsToPixels();
    void twipsRectScalesEveryEdge();
    void shrinkToFit_data();
    void shrinkToFit();
};

void LayoutTest::twipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("one pixel at 96 dpi") << 15 << 96.0 << 1;
    QTest::newRow("one inch at 96 dpi") << 1440 << 96.0 << 96;
    QTest::newRow("main window width") << 6435 << 96.0 << 429;
    QTest::newRow("zero") << 0 << 96.0 << 0;
    QTest::newRow("one inch at 120 dpi") << 1440 << 120.0 << 120;
    QTest::newRow("main window width at 144 dpi") << 6435 << 144.0 << 644; // 643.5 rounds up
    QTest::newRow("half a pixel rounds up") << 8 << 96.0 << 1;
    QTest::newRow("less than half a pixel") << 7 << 96.0 << 0;
}

void LayoutTest::twipsToPixels() {
    QFETCH(int, twips);
    QFETCH(qreal, dpi);
    QFETCH(int, pixels);
    QCOMPARE(::twipsToPixels(twips, dpi), pixels);
}

void LayoutTest::twipsRectScalesEveryEdge() {
    QCOMPARE(::twipsToPixels(TwipsRect{1200, 1995, 6435, 3555}, 96.0), QRect(80, 133, 429, 237));
    QCOMPARE(::twipsToPixels(TwipsRect{1200, 1995, 6435, 3555}, 192.0), QRect(160, 266, 858, 474));
}

void LayoutTest::shrinkToFit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("fits") << "Zintrova" << QSize(400, 60) << false << "kept";
    QTest::newRow("one line too wide")
        << "Zintrova '95 and then some more" << QSize(200, 60) << false << "shrunk";
    QTest::newRow("wrapped lines too tall")
        << "A freeware 32-bit math application designed by" << QSize(140, 30) << true << "shrunk";
    QTest::newRow("hopeless") << QString(200, QLatin1Char('W')) << QSize(20, 8) << false << "floor";
}

void LayoutTest::shrinkToFit() {
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(bool, wrap);
    QFETCH(QString, outcome);
    const qreal designed = 20.0;
    const qreal floor = 6.0;
    QLabel label(text);
    label.setWordWrap(wrap);
    label.resize(size);
    label.setFont(legacyFont(designed, true, true));

    ::shrinkToFit(&label, floor);

    const QFont font = label.font();
    QVERIFY(font.bold() && font.italic());
    if (outcome == QLatin1String("kept")) {
        QCOMPARE(font.pointSizeF(), designed);
    } else if (outcome == QLatin1String("shrunk")) {
        QVERIFY(font.pointSizeF() < designed);
        QVERIFY(textFits(&label, font));
        // It stops at the largest size that fits.
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() + 0.25);
        QVERIFY(!textFits(&label, larger));
    } else {
        QCOMPARE(font.pointSizeF(), floor);
        QVERIFY(!textFits(&label, font));
    }
}

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
