#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"
#include "windows/edit_history.hpp"

#include <QLineEdit>
#include <QtTest>

using namespace zintrova::test;
using zintrova::EditHistory;

class EditHistoryTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void undoAndRedoGoBackAndForthThroughTheSteps();
    void typingStraightAfterTypingJoinsItsStep_data();
    void typingStraightAfterTypingJoinsItsStep();
    void aChangeMadeElsewhereIsAStepOfItsOwn();
    void askTextBoundsWhatItsHistoryKeeps();
};

// Two replacements made as one step, then a removal: each Undo gives back the text and the
// selection before its step, each Redo the text and the selection after it.
void EditHistoryTest::undoAndRedoGoBackAndForthThroughTheSteps() {
    EditHistory history;
    QVERIFY(!history.canUndo());
    const QString first =
        history.edit(QStringLiteral("12345"), {{1, 2, "ab"}, {0, 0, "X"}}, {1, 3}, {5, 5});
    QCOMPARE(first, QStringLiteral("X1ab45"));
    const QString second = history.edit(first, {{0, 1, {}}}, {1, 1}, {0, 0});
    QCOMPARE(second, QStringLiteral("1ab45"));

    auto [text, selection] = history.undo(second);
    QCOMPARE(text, first);
    QCOMPARE(selection.anchor, 1);
    QCOMPARE(selection.cursor, 1);
    std::tie(text, selection) = history.undo(text);
    QCOMPARE(text, QStringLiteral("12345"));
    QCOMPARE(selection.anchor, 1);
    QCOMPARE(selection.cursor, 3);
    QVERIFY(!history.canUndo());

    QVERIFY(history.canRedo());
    std::tie(text, selection) = history.redo(text);
    QCOMPARE(text, first);
    QCOMPARE(selection.cursor, 5);
    std::tie(text, selection) = history.redo(text);
    QCOMPARE(text, second);
    QVERIFY(!history.canRedo());
}

void EditHistoryTest::typingStraightAfterTypingJoinsItsStep_data() {
    // The second edit, made after typing "7" at the end of "12"; how many Undos take the text
    // back to "12".
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<bool>("typing");
    QTest::addColumn<int>("undos");
    QTest::newRow("typed straight after") << qsizetype(3) << true << 1;
    QTest::newRow("typed elsewhere") << qsizetype(0) << true << 2;
    QTest::newRow("pasted straight after") << qsizetype(3) << false << 2;
}

void EditHistoryTest::typingStraightAfterTypingJoinsItsStep() {
    QFETCH(qsizetype, at);
    QFETCH(bool, typing);
    QFETCH(int, undos);
    EditHistory history;
    QString text = history.edit(QStringLiteral("12"), {{2, 0, "7"}}, {2, 2}, {3, 3}, true);
    text = history.edit(text, {{at, 0, "8"}}, {3, 3}, {int(at) + 1, int(at) + 1}, typing);
    int taken = 0;
    while (history.canUndo()) {
        text = history.undo(text).first;
        ++taken;
    }
    QCOMPARE(text, QStringLiteral("12"));
    QCOMPARE(taken, undos);
}

void EditHistoryTest::aChangeMadeElsewhereIsAStepOfItsOwn() {
    EditHistory history;
    history.recordChange(QStringLiteral("abcdef"), QStringLiteral("abXYef"), {2, 2}, {4, 4});
    // A text that did not change makes no step.
    history.recordChange(QStringLiteral("abXYef"), QStringLiteral("abXYef"), {4, 4}, {4, 4});
    auto [text, selection] = history.undo(QStringLiteral("abXYef"));
    QCOMPARE(text, QStringLiteral("abcdef"));
    QCOMPARE(selection.cursor, 2);
    QVERIFY(!history.canUndo());
    QCOMPARE(history.redo(text).first, QStringLiteral("abXYef"));
}

// Each Select All and Paste of a new large text would keep the text it replaced for Undo: the
// oldest of them give way, while the latest can always be taken back.
void EditHistoryTest::askTextBoundsWhatItsHistoryKeeps() {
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

QTEST_MAIN(EditHistoryTest)
#include "edit_history_test.moc"
