#include "tests/support/qt_services_suite.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using zintrova::MessageStyle;
using zintrova::test::QtServicesSuite;

namespace {

/// The text a message box shows: its one visible label with text.
QString shownMessage(QWidget* box) {
    QStringList texts;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts.size() == 1
               ? texts[0]
               : QStringLiteral("<%1 texts: %2>").arg(texts.size()).arg(texts.join('|'));
}

QLabel* shownLabel(QWidget* box) {
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            return label;
        }
    }
    return nullptr;
}

} // namespace

class MessageBoxTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void showMessage_data();
    void showMessage();
    void showMessageWrapsInsideTheScreen_data();
    void showMessageWrapsInsideTheScreen();
    void showMessageIsWideEnoughForItsTitle();
};

void MessageBoxTest::showMessage_data() {
    QTest::addColumn<MessageStyle>("style");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("plain") << MessageStyle::Plain << QMessageBox::NoIcon;
    QTest::newRow("exclamation") << MessageStyle::Exclamation << QMessageBox::Warning;
}

void MessageBoxTest::showMessage() {
    QFETCH(MessageStyle, style);
    QFETCH(QMessageBox::Icon, icon);
    const QString text = QStringLiteral(" 17 is prime!  Two spaces kept.");
    QWidget owner;
    owner.show();
    QMessageBox::Icon shownIcon = QMessageBox::Critical;
    QString title;
    QString shownText;
    qsizetype buttons = 0;
    QWidget* parent = nullptr;
    guard_->expect([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        shownIcon = box->icon();
        title = box->windowTitle();
        shownText = shownMessage(box);
        buttons = box->buttons().size();
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });

    services_.showMessage(&owner, text, style);

    QCOMPARE(shownIcon, icon);
    QCOMPARE(title, QStringLiteral("Zintrova '95"));
    QCOMPARE(shownText, text);
    QCOMPARE(buttons, 1);
    QCOMPARE(parent, &owner);
}

void MessageBoxTest::showMessageWrapsInsideTheScreen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("one short line") << QStringLiteral("17 is prime!") << 1;
    // The longest verdict shown whole: 200 digits with no blank to break at.
    QTest::newRow("200 digits") << QString(200, QLatin1Char('7')) + QStringLiteral(" is prime!")
                                << 2;
    QTest::newRow("many words") << QStringLiteral("do NOT use commas ").repeated(60) << 2;
    QTest::newRow("a typed line break") << QStringLiteral("\r\n 13  is prime!") << 2;
}

void MessageBoxTest::showMessageWrapsInsideTheScreen() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    QWidget owner;
    owner.show();
    const QRect screen = owner.screen()->availableGeometry();
    QString shownText;
    int boxWidth = 0;
    int labelHeight = 0;
    int labelWidth = 0;
    QFont labelFont;
    guard_->expect([&](QWidget* dialog) {
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        shownText = shownMessage(dialog);
        boxWidth = dialog->frameGeometry().width();
        if (QLabel* label = shownLabel(dialog)) {
            labelHeight = label->height();
            labelWidth = label->width();
            labelFont = label->font();
        }
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
    });

    services_.showMessage(&owner, text, MessageStyle::Plain);

    QCOMPARE(shownText, text);
    QVERIFY2(boxWidth <= screen.width(), qPrintable(QString::number(boxWidth)));
    // The label is tall enough for every line of the text, wrapped at the label's own width, in
    // its own font: Windows gives message boxes a font of their own, with a leading between
    // lines that the text's layout does not add.
    const QFontMetrics metrics(labelFont);
    QVERIFY2(labelHeight >= lines * metrics.height(),
             qPrintable(QStringLiteral("%1 px high").arg(labelHeight)));
    if (lines > 1 && !text.contains(QLatin1Char('\n'))) {
        QVERIFY(metrics.horizontalAdvance(text) > labelWidth);
    }
}

void MessageBoxTest::showMessageIsWideEnoughForItsTitle() {
    int boxWidth = 0;
    QString title;
    guard_->expect([&](QWidget* dialog) {
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        boxWidth = dialog->width();
        title = dialog->windowTitle();
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
    });
    services_.showMessage(nullptr, QStringLiteral("7 is prime!"), MessageStyle::Exclamation);

    // Title bars draw the caption in bold beside four buttons (menu, minimise, maximise, close).
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int needed = metrics.horizontalAdvance(title) + 4 * 24;
    QVERIFY2(boxWidth >= needed, qPrintable(QStringLiteral("%1 < %2").arg(boxWidth).arg(needed)));
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
