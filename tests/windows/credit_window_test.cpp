#include "tests/support/modal_guard.hpp"
#include "windows/credit_window.hpp"
#include "windows/fonts.hpp"
#include "windows/maker.hpp"
#include "windows/twips.hpp"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using zintrova::CreditWindow;
using zintrova::legacyFont;
using zintrova::logicalDpi;
using zintrova::textFits;
using zintrova::test::ModalGuard;

class CreditWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void windowDesign();
    void labelDesign_data();
    void labelDesign();
    void okButtonDesign();
    void onlyOkTakesTheFocus();
    void okIsPassedOn_data();
    void okIsPassedOn();
    void versionRecordCarriesTheSameNotice();

  private:
    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<CreditWindow> window_;
};

void CreditWindowTest::init() {
    guard_ = std::make_unique<ModalGuard>();
    window_ = std::make_unique<CreditWindow>();
}

void CreditWindowTest::cleanup() {
    window_.reset();
    QVERIFY2(guard_->unexpected().isEmpty(), qPrintable(guard_->unexpected().join('\n')));
    guard_.reset();
}

void CreditWindowTest::windowDesign() {
    // The pixel figures of these tests are the twips of the design at 96 dpi.
    QCOMPARE(logicalDpi(window_.get()), 96.0);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    QCOMPARE(window_->objectName(), QStringLiteral("frmCredit"));
    QCOMPARE(window_->frameGeometry(), QRect(149, 98, 281, 288));
    QVERIFY(window_->windowIcon().availableSizes().contains(QSize(32, 32)));

    const QString caption = window_->windowTitle();
    QCOMPARE(caption.left(9), QString(9, QLatin1Char(' ')));
    QCOMPARE(caption.mid(9), QString::fromUtf8(zintrova::maker::kNotice));
    QVERIFY(!caption.at(9).isSpace());
}

void CreditWindowTest::labelDesign_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<qreal>("points"); // 0: the window's own font
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");

    QTest::newRow("lblEDR") << "lblEDR"
                            << "Zintrova '95" << QRect(40, 16, 201, 41) << 22.5 << true << false;
    QTest::newRow("lblVersion") << "lblVersion"
                                << "Version 1.0 " << QRect(96, 56, 81, 17) << 0.0 << false << false;
    QTest::newRow("lblDesc") << "lblDesc"
                             << "A freeware 32-bit math application designed by"
                             << QRect(72, 88, 137, 49) << 9.75 << false << false;
    QTest::newRow("lblAuthor") << "lblAuthor" << QString::fromUtf8(zintrova::maker::kName)
                               << QRect(32, 144, 225, 25) << 17.25 << true << true;
    QTest::newRow("lblEmail") << "lblEmail"
                              << QString::fromUtf8(zintrova::maker::kEmail) + "  " +
                                     QString::fromUtf8(zintrova::maker::kWeb)
                              << QRect(64, 176, 161, 33) << 0.0 << false << false;
}

void CreditWindowTest::labelDesign() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    auto* label = window_->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->geometry(), place);
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    QFont designed = window_->font();
    if (points > 0) {
        designed = legacyFont(points, bold, italic);
    }
    const QFont font = label->font();
    QCOMPARE(font.families(), designed.families());
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    // The whole text shows; the designed size gives way only to a face too wide for the label.
    QVERIFY2(textFits(label, font), qPrintable(QFontInfo(font).family()));
    if (textFits(label, designed)) {
        QCOMPARE(font.pointSizeF(), designed.pointSizeF());
    } else {
        QVERIFY(font.pointSizeF() < designed.pointSizeF());
    }
}

void CreditWindowTest::okButtonDesign() {
    auto* ok = window_->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->geometry(), QRect(104, 224, 81, 57));
    QCOMPARE(ok->font().families().value(0), QStringLiteral("MS Sans Serif"));
    QCOMPARE(ok->font().pointSizeF(), 9.75);
}

void CreditWindowTest::onlyOkTakesTheFocus() {
    QStringList chain;
    for (QWidget* w = window_->nextInFocusChain(); w != window_.get(); w = w->nextInFocusChain()) {
        chain << w->objectName();
        if (w->objectName() != QLatin1String("cmdOK")) {
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }
    }
    QCOMPARE(chain,
             QStringList({"cmdOK", "lblEDR", "lblDesc", "lblAuthor", "lblEmail", "lblVersion"}));

    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdOK"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdOK"));
}

void CreditWindowTest::okIsPassedOn_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Space") << Qt::Key_Space;
    QTest::newRow("Return") << Qt::Key_Return;
}

void CreditWindowTest::okIsPassedOn() {
    QFETCH(Qt::Key, key);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QSignalSpy ok(window_.get(), &CreditWindow::okClicked);
    QTest::keyClick(QApplication::focusWidget(), key);
    QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 30000);
    // The window itself does nothing more; the program decides what OK leads to.
    QVERIFY(window_->isVisible());
}

void CreditWindowTest::versionRecordCarriesTheSameNotice() {
    QFile record(QStringLiteral(ZINTROVA_VERSION_RECORD));
    QVERIFY2(record.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(record.fileName()));
    const QString text = QString::fromUtf8(record.readAll());
    const QString notice = QString::fromUtf8(zintrova::maker::kNotice);
    const QString expected[] = {
        QStringLiteral("VALUE \"Comments\", \"%1\"").arg(notice),
        QStringLiteral("VALUE \"FileVersion\", \"1.00\""),
        QStringLiteral("VALUE \"ProductVersion\", \"1.00\""),
        QStringLiteral("VALUE \"ProductName\", \"Zintrova '95\""),
        QStringLiteral("VALUE \"InternalName\", \"zintrova95\""),
        QStringLiteral("VALUE \"OriginalFilename\", \"zintrova95.exe\""),
        QStringLiteral("BLOCK \"040904B0\""),
        QStringLiteral("VALUE \"Translation\", 0x0409, 1200"),
    };
    for (const QString& line : expected) {
        QVERIFY2(text.contains(line), qPrintable(line));
    }
}

QTEST_MAIN(CreditWindowTest)
#include "credit_window_test.moc"
