#include "tests/support/qt_services_suite.hpp"

#include <QAccessible>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>
#include <limits>

using zintrova::test::QtServicesSuite;

namespace {

// A loaded machine can take seconds to lay out a dialog; each wait below ends as soon as what it
// waits for is there, so a generous limit costs nothing.
constexpr int kWaitMs = 30000;

QLineEdit* entryField(QWidget* dialog) {
    return dialog->findChild<QLineEdit*>();
}

QPushButton* dialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

/// Chooses the item of the field's context menu that is named `name`, as the user would.
void triggerMenuAction(QLineEdit* field, const QString& name) {
    const QPoint at = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == name) {
            chosen = action;
        }
    }
    QVERIFY2(chosen, qPrintable(name));
    QVERIFY2(chosen->isEnabled(), qPrintable(name));
    chosen->trigger();
    menu->close();
}

/// The ways a user pastes into a field.
enum class PasteBy { CtrlV, ShiftInsert, ContextMenu, MiddleButton };

/// Puts the text where the way of pasting takes it from, then pastes it into the field as the
/// user would.
void pasteInto(QLineEdit* field, PasteBy how, const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (how) {
    case PasteBy::CtrlV:
        clipboard->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        break;
    case PasteBy::ShiftInsert:
        clipboard->setText(text);
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case PasteBy::ContextMenu:
        clipboard->setText(text);
        triggerMenuAction(field, QStringLiteral("&Paste"));
        break;
    case PasteBy::MiddleButton:
        // Where the pointer is pressed is where the text goes: at the end of the field's text.
        clipboard->setText(text, QClipboard::Selection);
        QTest::mouseClick(field, Qt::MiddleButton, {},
                          QPoint(field->width() - 4, field->height() / 2));
        break;
    }
}

/// Runs the steps on the field as the user would and gives its text after each one. A step is
/// a key sequence ("^A" select all, "^V", "^X", "^Z", "^Y"), a key ("Del", "BS", "Home", "End"),
/// "menu:" and an item of the context menu, "drop" of the clipboard's text or "drop:" and a text,
/// "im:" and a text committed by an input method, "set" of the clipboard's text by a program such
/// as a screen reader, or else text typed.
QStringList editSteps(QLineEdit* field, const QStringList& steps) {
    static const QHash<QString, QKeySequence> sequences = {
        {QStringLiteral("^A"), QKeySequence::SelectAll},
        {QStringLiteral("^V"), QKeySequence::Paste},
        {QStringLiteral("^X"), QKeySequence::Cut},
        {QStringLiteral("^Z"), QKeySequence::Undo},
        {QStringLiteral("^Y"), QKeySequence::Redo},
    };
    static const QHash<QString, Qt::Key> keys = {{QStringLiteral("Del"), Qt::Key_Delete},
                                                 {QStringLiteral("BS"), Qt::Key_Backspace},
                                                 {QStringLiteral("Home"), Qt::Key_Home},
                                                 {QStringLiteral("End"), Qt::Key_End}};
    QStringList texts;
    for (const QString& step : steps) {
        if (sequences.contains(step)) {
            QTest::keySequence(field, sequences[step]);
        } else if (keys.contains(step)) {
            QTest::keyClick(field, keys[step]);
        } else if (step.startsWith(QLatin1String("menu:"))) {
            triggerMenuAction(field, step.mid(5));
        } else if (step.startsWith(QLatin1String("drop"))) {
            QMimeData data;
            data.setText(step == QLatin1String("drop") ? QGuiApplication::clipboard()->text()
                                                       : step.mid(5));
            // As a drag brings it: entering the field makes it the target of the drop.
            const QPoint at = field->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &drop);
        } else if (step == QLatin1String("set")) {
            field->setText(QGuiApplication::clipboard()->text());
        } else if (step.startsWith(QLatin1String("im:"))) {
            QInputMethodEvent commit;
            commit.setCommitString(step.mid(3));
            QApplication::sendEvent(field, &commit);
        } else {
            QTest::keyClicks(field, step);
        }
        texts << field->text();
    }
    return texts;
}

/// A text short enough to read in a failure: itself, or its length and ends.
QStringList readable(const QStringList& texts) {
    QStringList shown;
    for (const QString& text : texts) {
        shown << (text.size() <= 30 ? text
                                    : QStringLiteral("%1 characters: %2...%3")
                                          .arg(text.size())
                                          .arg(text.left(12), text.right(12)));
    }
    return shown;
}

/// What the field shows in place of a text too long to lay out, if anything.
QString fieldSummary(QLineEdit* field) {
    for (const QLabel* label : field->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            return label->text();
        }
    }
    return QString();
}

/// What a screen reader reads of a field: its role, whether as a password, its value, the text
/// its text interface gives, and where the cursor is in that text.
struct Reading {
    QAccessible::Role role = QAccessible::NoRole;
    bool password = false;
    QString value;
    QString text;
    int cursor = -1;
};

Reading readField(QLineEdit* field) {
    Reading reading;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    if (!accessible) {
        return reading;
    }
    reading.role = accessible->role();
    reading.password = accessible->state().passwordEdit;
    reading.value = accessible->text(QAccessible::Value);
    if (QAccessibleTextInterface* text = accessible->textInterface()) {
        reading.text = text->text(0, text->characterCount());
        reading.cursor = text->cursorPosition();
    }
    return reading;
}

} // namespace

Q_DECLARE_METATYPE(PasteBy)

class EntryFieldTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void askTextGivesTheTypedTextOnOk();
    void askTextGivesNothingOnCancel();
    void askTextKeepsALongPaste();
    void askTextTakesALargePasteWhole_data();
    void askTextTakesALargePasteWhole();
    void askTextEditsAsAPlainField_data();
    void askTextEditsAsAPlainField();
    void askTextTakesBackALargePasteAtOnce();
    void askTextEditsALargeSelectionAsAPlainField_data();
    void askTextEditsALargeSelectionAsAPlainField();
    void askTextEditsAShortenedText_data();
    void askTextEditsAShortenedText();
    void askTextCopiesAndReplacesAShortenedText_data();
    void askTextCopiesAndReplacesAShortenedText();
    void askTextReadsAsTheTextItShows_data();
    void askTextReadsAsTheTextItShows();
    void askTextPutsTheCursorWhereAClickLands_data();
    void askTextPutsTheCursorWhereAClickLands();
    void askTextKeepsItsHistoryPastTheLaidOutLength_data();
    void askTextKeepsItsHistoryPastTheLaidOutLength();
    void askTextBoundsWhatItsHistoryKeeps();

  private:
    void editsAsAPlainField(const QStringList& steps);
};

void EntryFieldTest::askTextGivesTheTypedTextOnOk() {
    const QString prompt = QStringLiteral("Which number?  (Two spaces kept)");
    QString title;
    QString shownPrompt;
    QString startText = QStringLiteral("not looked at");
    guard_->expect([&](QWidget* dialog) {
        title = dialog->windowTitle();
        shownPrompt = dialog->findChild<QLabel*>()->text();
        startText = entryField(dialog)->text();
        QVERIFY(dialogButton(dialog, QDialogButtonBox::Cancel));
        QTest::keyClicks(entryField(dialog), QStringLiteral(" 17"));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, prompt);

    QCOMPARE(answer, QStringLiteral(" 17"));
    QCOMPARE(title, QStringLiteral("Zintrova '95"));
    QCOMPARE(shownPrompt, prompt);
    QCOMPARE(startText, QString());
}

void EntryFieldTest::askTextGivesNothingOnCancel() {
    guard_->expect([](QWidget* dialog) {
        QTest::keyClicks(entryField(dialog), QStringLiteral("91"));
        dialogButton(dialog, QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(services_.askText(nullptr, QStringLiteral("Which number?")), QString());
}

void EntryFieldTest::askTextKeepsALongPaste() {
    // Well past the 32,767 characters at which a line edit stops by default.
    const QString pasted = QString(100000, QLatin1Char('7'));
    QGuiApplication::clipboard()->setText(pasted);
    guard_->expect([](QWidget* dialog) {
        entryField(dialog)->paste();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));
    QCOMPARE(answer.size(), pasted.size());
    QCOMPARE(answer, pasted);
}

void EntryFieldTest::askTextTakesALargePasteWhole_data() {
    QTest::addColumn<PasteBy>("how");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("Ctrl+V, 10 MB of digits")
        << PasteBy::CtrlV << QStringLiteral("1234567890").repeated(1000000);
    QTest::newRow("Shift+Insert, 2 MB of letters and line breaks")
        << PasteBy::ShiftInsert << QStringLiteral("abcdefghi\n").repeated(200000);
    QTest::newRow("context menu, 50,000 blanks")
        << PasteBy::ContextMenu << QString(50000, QLatin1Char(' '));
    QTest::newRow("context menu, 10 MB of digits")
        << PasteBy::ContextMenu << QStringLiteral("1234567890").repeated(1000000);
    // Characters outside the basic plane are two QChars each; none may be split or lost.
    QTest::newRow("Ctrl+V, 20,000 accented letters and emoji")
        << PasteBy::CtrlV << QStringLiteral("\u00e9\U0001F600").repeated(20000);
    QTest::newRow("middle button, 10 MB of digits")
        << PasteBy::MiddleButton << QStringLiteral("1234567890").repeated(1000000);
}

void EntryFieldTest::askTextTakesALargePasteWhole() {
    QFETCH(PasteBy, how);
    QFETCH(QString, pasted);
    if (how == PasteBy::MiddleButton && !QGuiApplication::clipboard()->supportsSelection()) {
        QSKIP("This platform has no selection to paste with the middle button.");
    }
    // The paste replaces the selected text.
    QString expected = QStringLiteral("1") + pasted + QStringLiteral("4");
    int expectedCursor = 1 + int(pasted.size());
    if (how == PasteBy::MiddleButton) {
        // The middle button pastes where the pointer is, not over the selection.
        expected = QStringLiteral("1234") + pasted;
        expectedCursor = int(expected.size());
    }
    QString held;
    int cursor = -1;
    QString summary;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        QTest::keyClicks(field, QStringLiteral("1234"));
        field->setSelection(1, 2);
        pasteInto(field, how, pasted);
        held = field->text();
        cursor = field->cursorPosition();
        summary = fieldSummary(field);
        if (!summary.isEmpty()) {
            // The whole summary shows, its length at the end above all: the dialog grows for it.
            const QLabel* shown = field->findChild<QLabel*>();
            QTRY_VERIFY_WITH_TIMEOUT(
                shown->width() >= shown->fontMetrics().horizontalAdvance(summary), kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(
                field->mapTo(dialog, QPoint(field->width(), 0)).x() <= dialog->width(), kWaitMs);
        }
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(held.size(), expected.size());
    QVERIFY(held == expected);
    QCOMPARE(cursor, expectedCursor);
    QVERIFY(answer == expected);
    // A text too long to lay out shows its two ends and its length; a shorter one shows itself.
    if (expected.size() > 100000) {
        const QString length = QLocale(QLocale::English).toString(expected.size());
        QCOMPARE(summary, expected.left(10) + QChar(0x2026) + expected.right(10) +
                              QStringLiteral(" (%1 characters)").arg(length));
    } else {
        QCOMPARE(summary, QString());
    }
}

void EntryFieldTest::askTextEditsAsAPlainField_data() {
    // Steps: "^V" pastes the clipboard, "^Z" undoes, "^Y" redoes, anything else is typed.
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("typed text undone")
        << QString() << QStringList{QStringLiteral("123"), QStringLiteral("^Z")};
    QTest::newRow("typed text undone and redone")
        << QString()
        << QStringList{QStringLiteral("12"), QStringLiteral("^Z"), QStringLiteral("^Y")};
    QTest::newRow("a small paste undone")
        << QStringLiteral("4567")
        << QStringList{QStringLiteral("12"), QStringLiteral("^V"), QStringLiteral("^Z")};
    QTest::newRow("typing after a small paste, undone twice")
        << QStringLiteral(" 89 ")
        << QStringList{QStringLiteral("1"), QStringLiteral("^V"), QStringLiteral("3"),
                       QStringLiteral("^Z"), QStringLiteral("^Z")};
}

void EntryFieldTest::askTextEditsAsAPlainField() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, steps);
    QGuiApplication::clipboard()->setText(clipboard);
    // What a line edit of Qt's own makes of the same steps.
    const auto run = [&steps](QLineEdit* field) {
        QStringList texts;
        for (const QString& step : steps) {
            if (step == QLatin1String("^V")) {
                QTest::keySequence(field, QKeySequence::Paste);
            } else if (step == QLatin1String("^Z")) {
                QTest::keySequence(field, QKeySequence::Undo);
            } else if (step == QLatin1String("^Y")) {
                QTest::keySequence(field, QKeySequence::Redo);
            } else {
                QTest::keyClicks(field, step);
            }
            texts << field->text();
        }
        return texts;
    };
    QLineEdit plain;
    plain.show();
    const QStringList expected = run(&plain);

    QStringList seen;
    guard_->expect([&](QWidget* dialog) {
        seen = run(entryField(dialog));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(seen, expected);
    QCOMPARE(answer, expected.last());
}

void EntryFieldTest::askTextTakesBackALargePasteAtOnce() {
    const QString pasted = QStringLiteral("abcdefghij").repeated(1000000);
    QString afterPaste;
    QString afterUndo;
    QString shownAfterUndo;
    int cursorAfterUndo = -1;
    QString summaryAfterUndo = QStringLiteral("not looked at");
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        QTest::keyClicks(field, QStringLiteral("1289"));
        field->setCursorPosition(2);
        pasteInto(field, PasteBy::CtrlV, pasted);
        afterPaste = field->text();
        QTest::keySequence(field, QKeySequence::Undo);
        afterUndo = field->text();
        shownAfterUndo = field->displayText();
        cursorAfterUndo = field->cursorPosition();
        summaryAfterUndo = fieldSummary(field);
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QVERIFY(afterPaste == QStringLiteral("12") + pasted + QStringLiteral("89"));
    QCOMPARE(afterUndo, QStringLiteral("1289"));
    QCOMPARE(shownAfterUndo, QStringLiteral("1289"));
    QCOMPARE(cursorAfterUndo, 2);
    QCOMPARE(summaryAfterUndo, QString());
    QCOMPARE(answer, QStringLiteral("1289"));
}

// Above the size at which the field's own editing is taken over, but small enough for a plain
// line edit to go through the same steps in a moment: the two must agree at every step.
void EntryFieldTest::askTextEditsALargeSelectionAsAPlainField_data() {
    QTest::addColumn<QStringList>("steps");
    const auto row = [](const char* name, const char* steps) {
        QTest::newRow(name) << QString::fromLatin1(steps).split(QLatin1Char(' '));
    };
    row("typed over, undone and redone", "12 ^V ^A 7 8 ^Z ^Y ^Z ^Z ^Z ^Z");
    row("Delete and Backspace over a selection", "^V ^A Del ^Z ^A BS ^Z ^Y");
    row("context menu Delete, Undo and Redo", "^V ^A menu:Delete menu:&Undo menu:&Redo");
    row("cut and pasted back", "^V ^A ^X ^V ^Z ^Z ^Y");
    // Home first: QLineEdit itself would take a drop straight after typing back with the typing.
    row("dropped on a short text", "12 Home drop ^Z ^Y ^Z ^Z");
    row("an input method over a selection", "^V ^A im:5 ^Z ^Y");
    row("typing around a large paste", "1 ^V 3 4 Home 0 ^Z ^Z ^Z ^Z ^Y");
    row("Delete and Backspace after a large paste", "12 ^V BS Home Del ^Z ^Z ^Z");
}

// The same steps in a plain line edit and in the dialog's field give the same texts, step by
// step, and the dialog answers the last.
void EntryFieldTest::editsAsAPlainField(const QStringList& steps) {
    QLineEdit plain;
    plain.setMaxLength(std::numeric_limits<int>::max());
    plain.show();
    const QStringList expected = editSteps(&plain, steps);

    QStringList seen;
    guard_->expect([&](QWidget* dialog) {
        seen = editSteps(entryField(dialog), steps);
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(readable(seen), readable(expected));
    QVERIFY(seen == expected);
    QVERIFY(answer == expected.last());
}

void EntryFieldTest::askTextEditsALargeSelectionAsAPlainField() {
    QFETCH(QStringList, steps);
    QGuiApplication::clipboard()->setText(QStringLiteral("9876543210").repeated(2000));
    editsAsAPlainField(steps);
}

// A text too long to lay out, where a plain line edit would take seconds over each step.
void EntryFieldTest::askTextEditsAShortenedText_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("texts");
    const QString big = QStringLiteral("9876543210").repeated(200000);
    const auto row = [&big](const char* name, const char* steps) -> QTestData& {
        return QTest::newRow(name) << big << QString::fromLatin1(steps).split(QLatin1Char(' '));
    };
    row("typed over, undone and redone", "^V ^A 7 ^Z ^Y ^Z")
        << QStringList{big, big, "7", big, "7", big};
    row("Delete and Backspace with nothing selected", "^V Home Del End BS ^Z ^Z ^Y") << QStringList{
        big, big, big.mid(1), big.mid(1), big.mid(1, big.size() - 2), big.mid(1), big, big.mid(1)};
    row("context menu Delete, Undo and Redo", "^V ^A menu:Delete menu:&Undo menu:&Redo")
        << QStringList{big, big, "", big, ""};
    row("a drop goes at the end", "^V Home drop:55 ^Z") << QStringList{big, big, big + "55", big};
    row("an input method over a selection", "^V ^A im:5 ^Z ^Y")
        << QStringList{big, big, "5", big, "5"};
    row("typing then undone to before the paste", "12 ^V 3 ^Z ^Z ^Z")
        << QStringList{"12", "12" + big, "12" + big + "3", "12" + big, "12", ""};
    // A screen reader may set the whole text at once; Undo takes it back like any edit.
    row("set by a program, then undone", "12 set 3 ^Z ^Z ^Y")
        << QStringList{"12", big, big + "3", big, "12", big};
    // A character outside the basic plane is two QChars, and goes whole.
    const QString faces = QStringLiteral("\U0001F600").repeated(100000);
    QTest::newRow("emoji erased one at a time")
        << faces << QStringList{"^V", "BS", "Home", "Del", "^Z", "^Z"}
        << QStringList{
               faces, faces.chopped(2), faces.chopped(2), faces.mid(2).chopped(2), faces.chopped(2),
               faces};
}

void EntryFieldTest::askTextEditsAShortenedText() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, texts);
    QGuiApplication::clipboard()->setText(clipboard);
    QStringList seen;
    QString summary;
    guard_->expect([&](QWidget* dialog) {
        seen = editSteps(entryField(dialog), steps);
        summary = fieldSummary(entryField(dialog));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(readable(seen), readable(texts));
    QVERIFY(seen == texts);
    QVERIFY(answer == texts.last());
    QCOMPARE(summary.isEmpty(), texts.last().size() <= 100000);
}

void EntryFieldTest::askTextCopiesAndReplacesAShortenedText_data() {
    // What is done to the pasted text, selected: the field's text after it (null: unchanged),
    // whether the clipboard then holds the pasted text, and whether Undo then takes back the
    // paste itself (else the change made to it).
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("undoesPaste");
    QTest::newRow("copied") << QKeySequence(QKeySequence::Copy) << QString() << true << true;
    QTest::newRow("cut") << QKeySequence(QKeySequence::Cut) << QStringLiteral("12") << true
                         << false;
    QTest::newRow("deleted") << QKeySequence(Qt::Key_Delete) << QStringLiteral("12") << false
                             << false;
    QTest::newRow("erased backwards")
        << QKeySequence(Qt::Key_Backspace) << QStringLiteral("12") << false << false;
    QTest::newRow("typed over") << QKeySequence(Qt::Key_7) << QStringLiteral("172") << false
                                << false;
}

void EntryFieldTest::askTextCopiesAndReplacesAShortenedText() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, after);
    QFETCH(bool, copied);
    QFETCH(bool, undoesPaste);
    const QString pasted = QStringLiteral("9876543210").repeated(200000);
    const QString whole = QStringLiteral("1") + pasted + QStringLiteral("2");
    if (after.isNull()) {
        after = whole;
    }
    QString clipboard;
    QString replaced;
    QString shown;
    QString summary = QStringLiteral("not looked at");
    QString undone;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        QTest::keyClicks(field, QStringLiteral("12"));
        field->setCursorPosition(1);
        pasteInto(field, PasteBy::CtrlV, pasted);
        field->setSelection(1, int(pasted.size()));
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(field, keys);
        clipboard = QGuiApplication::clipboard()->text();
        replaced = field->text();
        shown = field->displayText();
        summary = fieldSummary(field);
        QTest::keySequence(field, QKeySequence::Undo);
        undone = field->text();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(clipboard.size(), copied ? pasted.size() : 0);
    QVERIFY(!copied || clipboard == pasted);
    QVERIFY(replaced == after);
    if (after.size() <= 100000) {
        QCOMPARE(shown, after);
        QCOMPARE(summary, QString());
    }
    QVERIFY(undone == (undoesPaste ? QStringLiteral("12") : whole));
    QVERIFY(answer == undone);
}

// A screen reader reads the field as a text field whatever its length: a field with no echo
// reads as an empty password.
void EntryFieldTest::askTextReadsAsTheTextItShows_data() {
    QTest::addColumn<QString>("pasted");
    // What a text too long to lay out reads as, and where the cursor at its end is read; none
    // for a text a plain line edit reads alike.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("cursor");
    QTest::newRow("seven digits") << QStringLiteral("1234567") << QString() << -1;
    QTest::newRow("100,000 digits, shown whole")
        << QStringLiteral("1234567890").repeated(10000) << QString() << -1;
    QTest::newRow("150,001 digits")
        << QStringLiteral("1234567890").repeated(15000) + QStringLiteral("1")
        << QStringLiteral("1234567890\u20262345678901 (150,001 characters)") << 21;
    QTest::newRow("150,000 blanks and 1234567")
        << QString(150000, QLatin1Char(' ')) + QStringLiteral("1234567")
        << QStringLiteral("          \u2026   1234567 (150,007 characters)") << 21;
}

void EntryFieldTest::askTextReadsAsTheTextItShows() {
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(int, cursor);
    Reading expected{QAccessible::EditableText, false, shown, shown, cursor};
    if (shown.isEmpty()) {
        QLineEdit plain;
        plain.setMaxLength(std::numeric_limits<int>::max());
        plain.show();
        pasteInto(&plain, PasteBy::CtrlV, pasted);
        expected = readField(&plain);
    }
    Reading seen;
    guard_->expect([&](QWidget* dialog) {
        pasteInto(entryField(dialog), PasteBy::CtrlV, pasted);
        seen = readField(entryField(dialog));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(seen.role, expected.role);
    QCOMPARE(seen.password, false);
    QCOMPARE(seen.value.size(), expected.value.size());
    QVERIFY(seen.value == expected.value);
    QVERIFY(seen.text == expected.text);
    QCOMPARE(seen.cursor, expected.cursor);
    QVERIFY(answer == pasted);
}

// The user clicks on the shortened form of a text too long to lay out, then types.
void EntryFieldTest::askTextPutsTheCursorWhereAClickLands_data() {
    // Where the click lands: before this place of the shown form, or with -1 past its end.
    QTest::addColumn<int>("shownPlace");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("after");
    // Shown as "          …   1234567 (150,007 characters)".
    const QString text = QString(150000, QLatin1Char(' ')) + QStringLiteral("1234567");
    QTest::newRow("past the shown text") << -1 << false << text + "7";
    QTest::newRow("on the length") << 30 << false << text + "7";
    QTest::newRow("in the first part") << 3 << false << QString(text).insert(3, "7");
    QTest::newRow("just after the ellipsis")
        << 11 << false << QString(text).insert(text.size() - 10, "7");
    QTest::newRow("before the digits") << 14 << false << QString(text).insert(text.size() - 7, "7");
    // The cursor was at the end: the selection runs from there.
    QTest::newRow("with Shift, in the first part") << 3 << true << text.left(3) + "7";
}

void EntryFieldTest::askTextPutsTheCursorWhereAClickLands() {
    QFETCH(int, shownPlace);
    QFETCH(bool, shift);
    QFETCH(QString, after);
    const QString text = QString(150000, QLatin1Char(' ')) + QStringLiteral("1234567");
    QString typed;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        pasteInto(field, PasteBy::CtrlV, text);
        const QLabel* summary = field->findChild<QLabel*>();
        QVERIFY(summary);
        const QString shown = summary->text();
        QTRY_VERIFY_WITH_TIMEOUT(
            summary->width() >= summary->fontMetrics().horizontalAdvance(shown), kWaitMs);
        const int x = shownPlace < 0
                          ? field->width() - 4
                          : summary->x() + summary->contentsRect().left() +
                                summary->fontMetrics().horizontalAdvance(shown.left(shownPlace));
        QTest::mouseClick(field, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                          QPoint(x, field->height() / 2));
        QTest::keyClick(field, Qt::Key_7);
        typed = field->text();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(readable({typed}), readable({after}));
    QVERIFY(typed == after);
    QVERIFY(answer == after);
}

// The field's own small edits take the text past the length it lays out: the steps before stay
// in the history, as in a plain line edit.
void EntryFieldTest::askTextKeepsItsHistoryPastTheLaidOutLength_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("steps");
    const auto steps = [](const QString& text) { return text.split(QLatin1Char(' ')); };
    QTest::newRow("pasted past it")
        << QStringLiteral("9876543210").repeated(900)
        << steps(QStringLiteral("1 ^V ^V ^V ^V ^V ^V ^V ^V ^V ^V ^V 2 ^V 3 ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z "
                                "^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Y ^Y"));
    QTest::newRow("typed past it")
        << QStringLiteral("9876543210").repeated(1000)
        << steps(QStringLiteral("^V ^V ^V ^V ^V ^V ^V ^V ^V ^V 5 6 ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z "
                                "^Z ^Z ^Y"));
}

void EntryFieldTest::askTextKeepsItsHistoryPastTheLaidOutLength() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, steps);
    QGuiApplication::clipboard()->setText(clipboard);
    editsAsAPlainField(steps);
}

// Each Select All and Paste of a new large text would keep the text it replaced for Undo: the
// oldest of them give way, while the latest can always be taken back.
void EntryFieldTest::askTextBoundsWhatItsHistoryKeeps() {
    constexpr int kPastes = 20;
    const auto pastedText = [](int which) { return QString(2000000, QChar(u'a' + which)); };
    QStringList undone;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        QTest::keyClicks(field, QStringLiteral("12"));
        for (int which = 0; which < kPastes; ++which) {
            field->selectAll();
            pasteInto(field, PasteBy::CtrlV, pastedText(which));
        }
        for (int step = 0; step < kPastes + 2; ++step) {
            const QString before = field->text();
            QTest::keySequence(field, QKeySequence::Undo);
            if (field->text() == before) {
                break;
            }
            undone << field->text();
        }
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    services_.askText(nullptr, QStringLiteral("Which number?"));

    // Each Undo gives back the text pasted before, as far as the history reaches.
    QVERIFY(undone.size() >= 1);
    for (int step = 0; step < undone.size(); ++step) {
        QVERIFY2(undone[step] == pastedText(kPastes - 2 - step), qPrintable(QString::number(step)));
    }
    QVERIFY2(undone.size() < kPastes - 1, qPrintable(QString::number(undone.size())));
}

QTEST_MAIN(EntryFieldTest)
#include "entry_field_test.moc"
