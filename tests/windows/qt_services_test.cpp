/*
 * Drives the text prompt, the message box and the program's end through services_ and checks what
 * a user would see and get back. In the dialog tests a callback goes to guard_ first, then the
 * services_ call opens the dialog. The callback looks at the dialog, copies what the test needs
 * into its locals and clicks a button, so that the call can return and the checks can follow. The
 * last test runs the event loop itself.
 */
#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using zintrova::MessageStyle;
using zintrova::test::dialogButton;
using zintrova::test::entryField;
using zintrova::test::kWaitMs;
using zintrova::test::QtServicesSuite;

namespace {

/// The text a message box shows: its one visible label with text.
QString shownMessage(QWidget* box) {
    // Visible labels alone count, so the box must still be open. With any number other than one
    // the result tells the count and the texts, such as "<2 texts: a|b>", and the caller's
    // comparison fails with the reason in its output.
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

// Gives null when no label qualifies. The label belongs to the box, so callers copy what they need
// before the box closes.
QLabel* shownLabel(QWidget* box) {
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            return label;
        }
    }
    return nullptr;
}

} // namespace

// QtTest runs these private slots as tests, except that a slot ending in _data fills the table of
// rows for the slot it is named after.
class QtServicesTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void askTextGivesTheTypedTextOnOk();
    void askTextGivesNothingOnCancel();
    void askTextKeepsALongPaste();
    void showMessage_data();
    void showMessage();
    void showMessageWrapsInsideTheScreen_data();
    void showMessageWrapsInsideTheScreen();
    void showMessageIsWideEnoughForItsTitle();
    void endProgramLeavesTheEventLoop();
};

void QtServicesTest::askTextGivesTheTypedTextOnOk() {
    const QString prompt = QStringLiteral("Which number?  (Two spaces kept)");
    QString title;
    QString shownPrompt;
    // Starts as a text that is not empty, so the comparison with an empty string passes only if
    // the callback read the field.
    QString startText = QStringLiteral("not looked at");
    guard_->expect([&](QWidget* dialog) {
        title = dialog->windowTitle();
        shownPrompt = dialog->findChild<QLabel*>()->text();
        startText = entryField(dialog)->text();
        QVERIFY(dialogButton(dialog, QDialogButtonBox::Cancel));
        // The leading blank shows up any trimming of the answer.
        QTest::keyClicks(entryField(dialog), QStringLiteral(" 17"));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, prompt);

    QCOMPARE(answer, QStringLiteral(" 17"));
    QCOMPARE(title, QStringLiteral("Zintrova '95"));
    QCOMPARE(shownPrompt, prompt);
    QCOMPARE(startText, QString());
}

void QtServicesTest::askTextGivesNothingOnCancel() {
    guard_->expect([](QWidget* dialog) {
        // Typed before Cancel, so an empty answer can't come from a field that was empty anyway.
        QTest::keyClicks(entryField(dialog), QStringLiteral("91"));
        dialogButton(dialog, QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(services_.askText(nullptr, QStringLiteral("Which number?")), QString());
}

void QtServicesTest::askTextKeepsALongPaste() {
    // Well past the 32,767 characters at which a line edit stops by default.
    const QString pasted = QString(100000, QLatin1Char('7'));
    QGuiApplication::clipboard()->setText(pasted);
    guard_->expect([](QWidget* dialog) {
        entryField(dialog)->paste();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));
    // Compared first, so a cut paste is reported as two lengths, say 32767 against 100000.
    QCOMPARE(answer.size(), pasted.size());
    QCOMPARE(answer, pasted);
}

void QtServicesTest::showMessage_data() {
    QTest::addColumn<MessageStyle>("style");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("plain") << MessageStyle::Plain << QMessageBox::NoIcon;
    QTest::newRow("exclamation") << MessageStyle::Exclamation << QMessageBox::Warning;
}

void QtServicesTest::showMessage() {
    QFETCH(MessageStyle, style);
    QFETCH(QMessageBox::Icon, icon);
    const QString text = QStringLiteral(" 17 is prime!  Two spaces kept.");
    QWidget owner;
    owner.show();
    // Critical is in neither row, so a callback that never ran can't pass for the right icon.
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

void QtServicesTest::showMessageWrapsInsideTheScreen_data() {
    QTest::addColumn<QString>("text");
    // The least number of lines, not the exact one: the many words come to 18 * 60 = 1,080
    // characters and may take far more than 2.
    QTest::addColumn<int>("lines");
    QTest::newRow("one short line") << QStringLiteral("17 is prime!") << 1;
    // The longest verdict shown whole: 200 digits with no blank to break at.
    QTest::newRow("200 digits") << QString(200, QLatin1Char('7')) + QStringLiteral(" is prime!")
                                << 2;
    QTest::newRow("many words") << QStringLiteral("do NOT use commas ").repeated(60) << 2;
    QTest::newRow("a typed line break") << QStringLiteral("\r\n 13  is prime!") << 2;
}

void QtServicesTest::showMessageWrapsInsideTheScreen() {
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
        // frameGeometry() takes in the window frame, which is known only once the box is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        shownText = shownMessage(dialog);
        boxWidth = dialog->frameGeometry().width();
        // Copied by value, as the label goes with the box. Without a label the height stays 0 and
        // fails the check below.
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
    // Text meant to wrap must be wider on one line than its label, or the row would prove nothing
    // about wrapping. A text with its own line break is left out, since it has two lines at any
    // width.
    if (lines > 1 && !text.contains(QLatin1Char('\n'))) {
        QVERIFY(metrics.horizontalAdvance(text) > labelWidth);
    }
}

void QtServicesTest::showMessageIsWideEnoughForItsTitle() {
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

void QtServicesTest::endProgramLeavesTheEventLoop() {
    QWidget window;
    window.show();
    bool ranOn = false;
    // A zero timer fires once exec() below is running; an exit asked for before that would have no
    // loop to end. ranOn then shows that endProgram() returns to its caller instead of ending the
    // process there.
    QTimer::singleShot(0, [&] {
        services_.endProgram();
        ranOn = true;
    });
    // A stuck loop ends the test instead of hanging it.
    QTimer::singleShot(kWaitMs, [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(ranOn);
    // Nothing was asked of the window: it is still there and open.
    QVERIFY(window.isVisible());
}

QTEST_MAIN(QtServicesTest)
#include "qt_services_test.moc"
