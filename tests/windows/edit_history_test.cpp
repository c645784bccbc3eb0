#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"

#include <QLineEdit>
#include <QtTest>

using namespace zintrova::test;

class EditHistoryTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void askTextBoundsWhatItsHistoryKeeps();
};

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
