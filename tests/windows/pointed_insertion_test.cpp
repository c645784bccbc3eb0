#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <limits>

using namespace zintrova::test;

class PointedInsertionTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void askTextDropsAsAPlainField();
    void askTextDropsAtTheEndOfAShortenedText();
    void askTextPastesWhereTheMiddleButtonIs_data();
    void askTextPastesWhereTheMiddleButtonIs();
};

// Large enough for the field's own editing to be taken over, small enough for a plain line edit
// to take the same steps in a moment: the two agree at every step. Home first: QLineEdit itself
// would take a drop straight after typing back with the typing.
void PointedInsertionTest::askTextDropsAsAPlainField() {
    QGuiApplication::clipboard()->setText(QStringLiteral("9876543210").repeated(2000));
    const QStringList steps = QString::fromLatin1("12 Home drop ^Z ^Y ^Z ^Z").split(' ');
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

// A text too long to lay out has no places of its own to drop on: the drop goes at its end,
// wherever the cursor is, and Undo takes it back.
void PointedInsertionTest::askTextDropsAtTheEndOfAShortenedText() {
    const QString big = QStringLiteral("9876543210").repeated(200000);
    QGuiApplication::clipboard()->setText(big);
    QStringList seen;
    guard_->expect([&](QWidget* dialog) {
        seen = editSteps(entryField(dialog), QString::fromLatin1("^V Home drop:55 ^Z").split(' '));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    const QStringList texts{big, big, big + "55", big};
    QCOMPARE(readable(seen), readable(texts));
    QVERIFY(seen == texts);
    QVERIFY(answer == big);
}

// The middle button pastes the selection where the pointer is, not over what is selected; in a
// text shown shortened, at its end, wherever the press was.
void PointedInsertionTest::askTextPastesWhereTheMiddleButtonIs_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("pressedAtTheStart");
    const QString big = QStringLiteral("1234567890").repeated(1000000);
    QTest::newRow("10 MB of digits after a short text") << QStringLiteral("1234") << big << false;
    QTest::newRow("onto a shortened text, pressed at its start")
        << QStringLiteral("9876543210").repeated(20000) << QStringLiteral("55") << true;
}

void PointedInsertionTest::askTextPastesWhereTheMiddleButtonIs() {
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(bool, pressedAtTheStart);
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        QSKIP("This platform has no selection to paste with the middle button.");
    }
    const QString expected = before + pasted;
    QString held;
    int cursor = -1;
    QString shortened;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        pasteInto(field, PasteBy::CtrlV, before);
        field->setSelection(1, 2);
        if (pressedAtTheStart) {
            QGuiApplication::clipboard()->setText(pasted, QClipboard::Selection);
            QTest::mouseClick(field, Qt::MiddleButton, {}, QPoint(4, field->height() / 2));
        } else {
            pasteInto(field, PasteBy::MiddleButton, pasted);
        }
        held = field->text();
        cursor = field->cursorPosition();
        shortened = shortenedForm(field);
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(readable({held}), readable({expected}));
    QVERIFY(held == expected);
    QCOMPARE(cursor, int(expected.size()));
    QVERIFY(answer == expected);
    const QString length = QLocale(QLocale::English).toString(expected.size());
    QCOMPARE(shortened, expected.left(10) + QChar(0x2026) + expected.right(10) +
                            QStringLiteral(" (%1 characters)").arg(length));
}

QTEST_MAIN(PointedInsertionTest)
#include "pointed_insertion_test.moc"
