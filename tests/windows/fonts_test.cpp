/*
 * Checks that shrinkToFit lowers a label's font size no further than its text needs. Each data row
 * names a text, a label size, whether lines wrap and an outcome. The test sets the label in a bold
 * italic 20-point font, shrinks it with a floor of 6 points and judges the result with textFits.
 */
#include "windows/fonts.hpp"

#include <QLabel>
#include <QtTest>

using zintrova::legacyFont;
using zintrova::textFits;

class FontsTest : public QObject {
    Q_OBJECT

  private slots:
    void shrinkToFit_data();
    void shrinkToFit();
};

void FontsTest::shrinkToFit_data() {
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

void FontsTest::shrinkToFit() {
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

    zintrova::shrinkToFit(&label, floor);

    const QFont font = label.font();
    QVERIFY(font.bold() && font.italic());
    if (outcome == QLatin1String("kept")) {
        QCOMPARE(font.pointSizeF(), designed);
    } else if (outcome == QLatin1String("shrunk")) {
        QVERIFY(font.pointSizeF() < designed);
        QVERIFY(textFits(&label, font));
        // It stops at the largest size that fits.
        QFont larger = font;
        // A quarter point is the precision demanded: a result of 12.5 passes only if 12.75 no
        // longer fits.
        larger.setPointSizeF(font.pointSizeF() + 0.25);
        QVERIFY(!textFits(&label, larger));
    } else {
        // The floor wins over fitting: the size must end at exactly 6 though the text still
        // overflows.
        QCOMPARE(font.pointSizeF(), floor);
        QVERIFY(!textFits(&label, font));
    }
}

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
