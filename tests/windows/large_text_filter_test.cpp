/*
 * Drives the entry field of the askText dialog through pastes, typing, erasing, undo and redo, and
 * checks that it holds, shows and answers the right text at sizes up to ten million characters.
 * Each test hands its steps to guard_->expect first and then calls askText, which returns the
 * answer once the steps click Ok. The expected texts come either from a plain QLineEdit put
 * through the same steps or, where that would be too slow, from lists written out in the data.
 * Several checks turn on one length: above 100,000 QChars the field shows a shortened form.
 */
#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <limits>

using namespace zintrova::test;

class LargeTextFilterTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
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
    void askTextKeepsItsHistoryPastTheLaidOutLength_data();
    void askTextKeepsItsHistoryPastTheLaidOutLength();

  private:
    void editsAsAPlainField(const QStringList& steps);
};

void LargeTextFilterTest::askTextTakesALargePasteWhole_data() {
    QTest::addColumn<PasteBy>("how");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("Ctrl+V, 10 MB of digits")
        << PasteBy::CtrlV << QStringLiteral("1234567890").repeated(1000000);
    // Ten characters repeated 200,000 times, with a line break in each ten: the breaks must come
    // back from the field and in the answer unchanged.
    QTest::newRow("Shift+Insert, 2 MB of letters and line breaks")
        << PasteBy::ShiftInsert << QStringLiteral("abcdefghi\n").repeated(200000);
    QTest::newRow("context menu, 50,000 blanks")
        << PasteBy::ContextMenu << QString(50000, QLatin1Char(' '));
    QTest::newRow("context menu, 10 MB of digits")
        << PasteBy::ContextMenu << QStringLiteral("1234567890").repeated(1000000);
    // Characters outside the basic plane are two QChars each; none may be split or lost.
    QTest::newRow("Ctrl+V, 20,000 accented letters and emoji")
        << PasteBy::CtrlV << QStringLiteral("\u00e9\U0001F600").repeated(20000);
}

void LargeTextFilterTest::askTextTakesALargePasteWhole() {
    QFETCH(PasteBy, how);
    QFETCH(QString, pasted);
    // The paste replaces the selected text.
    const QString expected = QStringLiteral("1") + pasted + QStringLiteral("4");
    // The selection from index 1 covers "23", so the paste lands between "1" and "4" and the
    // cursor ends just behind it. Positions count QChars: the emoji row pastes 20,000 times three
    // of them, which puts the cursor at 60,001.
    const int expectedCursor = 1 + int(pasted.size());
    QString held;
    int cursor = -1;
    QString shortened;
    // The steps have to be handed over before askText is called, since they work on the dialog it
    // opens. They write to the locals by reference, and the checks below read those only after the
    // dialog has answered.
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        QTest::keyClicks(field, QStringLiteral("1234"));
        field->setSelection(1, 2);
        pasteInto(field, how, pasted);
        held = field->text();
        cursor = field->cursorPosition();
        shortened = shortenedForm(field);
        if (!shortened.isEmpty()) {
            // The whole shortened form shows, its length at the end above all: the dialog grows for
            // it.
            const QLabel* label = field->findChild<QLabel*>();
            QTRY_VERIFY_WITH_TIMEOUT(
                label->width() >= label->fontMetrics().horizontalAdvance(shortened), kWaitMs);
            // The field's right edge, in the dialog's own coordinates, must lie inside the dialog,
            // or the end of the label would be cut off. Both conditions are polled because the
            // layout may need some turns of the event loop to settle.
            QTRY_VERIFY_WITH_TIMEOUT(
                field->mapTo(dialog, QPoint(field->width(), 0)).x() <= dialog->width(), kWaitMs);
        }
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    // Sizes are compared first, so a lost or doubled character shows up as two numbers before the
    // full texts are compared.
    QCOMPARE(held.size(), expected.size());
    QVERIFY(held == expected);
    QCOMPARE(cursor, expectedCursor);
    QVERIFY(answer == expected);
    // A text too long to lay out shows its two ends and its length; a shorter one shows itself.
    if (expected.size() > 100000) {
        const QString length = QLocale(QLocale::English).toString(expected.size());
        // For the ten million digits between "1" and "4" this gives "1123456789", the ellipsis,
        // "2345678904" and " (10,000,002 characters)". The English locale fixes the commas
        // whatever the system's settings.
        QCOMPARE(shortened, expected.left(10) + QChar(0x2026) + expected.right(10) +
                                QStringLiteral(" (%1 characters)").arg(length));
    } else {
        QCOMPARE(shortened, QString());
    }
}

void LargeTextFilterTest::askTextEditsAsAPlainField_data() {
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

void LargeTextFilterTest::askTextEditsAsAPlainField() {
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

void LargeTextFilterTest::askTextTakesBackALargePasteAtOnce() {
    const QString pasted = QStringLiteral("abcdefghij").repeated(1000000);
    QString afterPaste;
    QString afterUndo;
    QString shownAfterUndo;
    int cursorAfterUndo = -1;
    // Starts as a text that the final check rejects: an empty string is the expected result, so an
    // empty start would pass even if the steps never ran.
    QString shortenedAfterUndo = QStringLiteral("not looked at");
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        QTest::keyClicks(field, QStringLiteral("1289"));
        field->setCursorPosition(2);
        pasteInto(field, PasteBy::CtrlV, pasted);
        afterPaste = field->text();
        // A single Undo must remove all ten million characters and leave "1289" with the cursor
        // back at 2, where the paste began.
        QTest::keySequence(field, QKeySequence::Undo);
        afterUndo = field->text();
        // Read as well as text() because a line edit can hold one string and display another,
        // depending on its echo mode.
        shownAfterUndo = field->displayText();
        cursorAfterUndo = field->cursorPosition();
        shortenedAfterUndo = shortenedForm(field);
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QVERIFY(afterPaste == QStringLiteral("12") + pasted + QStringLiteral("89"));
    QCOMPARE(afterUndo, QStringLiteral("1289"));
    QCOMPARE(shownAfterUndo, QStringLiteral("1289"));
    QCOMPARE(cursorAfterUndo, 2);
    QCOMPARE(shortenedAfterUndo, QString());
    QCOMPARE(answer, QStringLiteral("1289"));
}

// Above the size at which the field's own editing is taken over, but small enough for a plain
// line edit to go through the same steps in a moment: the two must agree at every step.
void LargeTextFilterTest::askTextEditsALargeSelectionAsAPlainField_data() {
    QTest::addColumn<QStringList>("steps");
    // Steps are split at single spaces, so no step may contain one. The ampersand in a menu step
    // belongs to the action's text, where Qt marks the mnemonic letter with it.
    const auto row = [](const char* name, const char* steps) {
        QTest::newRow(name) << QString::fromLatin1(steps).split(QLatin1Char(' '));
    };
    row("typed over, undone and redone", "12 ^V ^A 7 8 ^Z ^Y ^Z ^Z ^Z ^Z");
    row("Delete and Backspace over a selection", "^V ^A Del ^Z ^A BS ^Z ^Y");
    row("context menu Delete, Undo and Redo", "^V ^A menu:Delete menu:&Undo menu:&Redo");
    row("cut and pasted back", "^V ^A ^X ^V ^Z ^Z ^Y");
    row("an input method over a selection", "^V ^A im:5 ^Z ^Y");
    row("typing around a large paste", "1 ^V 3 4 Home 0 ^Z ^Z ^Z ^Z ^Y");
    row("Delete and Backspace after a large paste", "12 ^V BS Home Del ^Z ^Z ^Z");
}

void LargeTextFilterTest::askTextEditsALargeSelectionAsAPlainField() {
    QFETCH(QStringList, steps);
    // 20,000 characters, well under the 100,000 above which the text is shortened. The clipboard
    // is filled once for both runs, and the plain field goes first. The row that cuts removes
    // exactly the pasted text, so the second run finds the same clipboard; a row cutting anything
    // else would start it with a different one.
    QGuiApplication::clipboard()->setText(QStringLiteral("9876543210").repeated(2000));
    editsAsAPlainField(steps);
}

// A text too long to lay out, where a plain line edit would take seconds over each step.
void LargeTextFilterTest::askTextEditsAShortenedText_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("texts");
    const QString big = QStringLiteral("9876543210").repeated(200000);
    // Fills the first two columns and returns the row so that the caller can stream in the third,
    // which needs one text for every step, including steps that only move the cursor or select.
    const auto row = [&big](const char* name, const char* steps) -> QTestData& {
        return QTest::newRow(name) << big << QString::fromLatin1(steps).split(QLatin1Char(' '));
    };
    row("typed over, undone and redone", "^V ^A 7 ^Z ^Y ^Z")
        << QStringList{big, big, "7", big, "7", big};
    // Home and End repeat the text before them. Del takes the first of the 2,000,000 characters
    // and BS the last, leaving 1,999,998. The two undos give these back one at a time, the last
    // character first.
    row("Delete and Backspace with nothing selected", "^V Home Del End BS ^Z ^Z ^Y") << QStringList{
        big, big, big.mid(1), big.mid(1), big.mid(1, big.size() - 2), big.mid(1), big, big.mid(1)};
    row("context menu Delete, Undo and Redo", "^V ^A menu:Delete menu:&Undo menu:&Redo")
        << QStringList{big, big, "", big, ""};
    row("an input method over a selection", "^V ^A im:5 ^Z ^Y")
        << QStringList{big, big, "5", big, "5"};
    // The first Undo removes "3", the second the whole paste and the third the typed "12" in one
    // go, so the history from before the paste has to survive it.
    row("typing then undone to before the paste", "12 ^V 3 ^Z ^Z ^Z")
        << QStringList{"12", "12" + big, "12" + big + "3", "12" + big, "12", ""};
    // A screen reader may set the whole text at once; Undo takes it back like any edit.
    row("set by a program, then undone", "12 set 3 ^Z ^Z ^Y")
        << QStringList{"12", big, big + "3", big, "12", big};
    // A character outside the basic plane is two QChars, and goes whole.
    const QString faces = QStringLiteral("\U0001F600").repeated(100000);
    // The 100,000 faces are 200,000 QChars, so BS and Del each take two: 199,998, then 199,996.
    // Removing only one would leave half a surrogate pair at that end.
    QTest::newRow("emoji erased one at a time")
        << faces << QStringList{"^V", "BS", "Home", "Del", "^Z", "^Z"}
        << QStringList{
               faces, faces.chopped(2), faces.chopped(2), faces.mid(2).chopped(2), faces.chopped(2),
               faces};
}

void LargeTextFilterTest::askTextEditsAShortenedText() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, texts);
    QGuiApplication::clipboard()->setText(clipboard);
    QStringList seen;
    QString shortened;
    guard_->expect([&](QWidget* dialog) {
        seen = editSteps(entryField(dialog), steps);
        shortened = shortenedForm(entryField(dialog));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(readable(seen), readable(texts));
    QVERIFY(seen == texts);
    QVERIFY(answer == texts.last());
    // The shortened form is read after the last step, so it must be present or absent according to
    // the last text alone, however long the text was in between.
    QCOMPARE(shortened.isEmpty(), texts.last().size() <= 100000);
}

void LargeTextFilterTest::askTextCopiesAndReplacesAShortenedText_data() {
    // What is done to the pasted text, selected: the field's text after it (null: unchanged),
    // whether the clipboard then holds the pasted text, and whether Undo then takes back the
    // paste itself (else the change made to it).
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("undoesPaste");
    // Copying adds nothing to the history, so the Undo that follows removes the paste and leaves
    // "12". The other rows change the text, and their Undo brings the paste back.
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

void LargeTextFilterTest::askTextCopiesAndReplacesAShortenedText() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, after);
    QFETCH(bool, copied);
    QFETCH(bool, undoesPaste);
    const QString pasted = QStringLiteral("9876543210").repeated(200000);
    const QString whole = QStringLiteral("1") + pasted + QStringLiteral("2");
    // Only a null string stands for "unchanged"; an empty one would mean that the field was left
    // empty.
    if (after.isNull()) {
        after = whole;
    }
    QString clipboard;
    QString replaced;
    QString displayed;
    QString shortened = QStringLiteral("not looked at");
    QString undone;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        QTest::keyClicks(field, QStringLiteral("12"));
        field->setCursorPosition(1);
        pasteInto(field, PasteBy::CtrlV, pasted);
        field->setSelection(1, int(pasted.size()));
        // Has to come between the paste and the keys: the paste leaves its text on the clipboard,
        // which would otherwise look like a successful copy in the rows where nothing is copied.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(field, keys);
        clipboard = QGuiApplication::clipboard()->text();
        replaced = field->text();
        displayed = field->displayText();
        shortened = shortenedForm(field);
        QTest::keySequence(field, QKeySequence::Undo);
        undone = field->text();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(clipboard.size(), copied ? pasted.size() : 0);
    QVERIFY(!copied || clipboard == pasted);
    QVERIFY(replaced == after);
    if (after.size() <= 100000) {
        QCOMPARE(displayed, after);
        QCOMPARE(shortened, QString());
    }
    QVERIFY(undone == (undoesPaste ? QStringLiteral("12") : whole));
    QVERIFY(answer == undone);
}

// The field's own small edits take the text past the length it lays out: the steps before stay
// in the history, as in a plain line edit.
void LargeTextFilterTest::askTextKeepsItsHistoryPastTheLaidOutLength_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("steps");
    const auto steps = [](const QString& text) { return text.split(QLatin1Char(' ')); };
    // Each paste adds 9,000 characters. "1" and eleven pastes make 99,001, "2" makes 99,002, and
    // the twelfth paste crosses the limit at 108,002. The undos then lead back below it, and the
    // redos go forward again.
    QTest::newRow("pasted past it")
        << QStringLiteral("9876543210").repeated(900)
        << steps(QStringLiteral("1 ^V ^V ^V ^V ^V ^V ^V ^V ^V ^V ^V 2 ^V 3 ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z "
                                "^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Y ^Y"));
    // Ten pastes of 10,000 reach exactly 100,000, which is still shown whole, so typing "5" is the
    // step that crosses the limit. Twelve undos take back both digits and the pastes.
    QTest::newRow("typed past it")
        << QStringLiteral("9876543210").repeated(1000)
        << steps(QStringLiteral("^V ^V ^V ^V ^V ^V ^V ^V ^V ^V 5 6 ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z ^Z "
                                "^Z ^Z ^Y"));
}

void LargeTextFilterTest::askTextKeepsItsHistoryPastTheLaidOutLength() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, steps);
    QGuiApplication::clipboard()->setText(clipboard);
    editsAsAPlainField(steps);
}

// The same steps in a plain line edit and in the dialog's field give the same texts, step by
// step, and the dialog answers the last.
void LargeTextFilterTest::editsAsAPlainField(const QStringList& steps) {
    QLineEdit plain;
    // A line edit holds 32,767 characters by default and would cut the longer texts short, making
    // the expected texts wrong.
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
    // Reads the last recorded text, so the list of steps must not be empty.
    QVERIFY(answer == expected.last());
}

QTEST_MAIN(LargeTextFilterTest)
#include "large_text_filter_test.moc"
