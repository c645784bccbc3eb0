#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>
#include <limits>

using namespace zintrova::test;

class LargeTextAccessibleTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void askTextReadsAsTheTextItShows_data();
    void askTextReadsAsTheTextItShows();
};

// A screen reader reads the field as a text field whatever its length: a field with no echo
// reads as an empty password.
void LargeTextAccessibleTest::askTextReadsAsTheTextItShows_data() {
    QTest::addColumn<QString>("pasted");
    // What a text too long to lay out reads as, and where the cursor at its end is read; none
    // for a text a plain line edit reads alike.
    QTest::addColumn<QString>("read");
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

void LargeTextAccessibleTest::askTextReadsAsTheTextItShows() {
    QFETCH(QString, pasted);
    QFETCH(QString, read);
    QFETCH(int, cursor);
    Reading expected{QAccessible::EditableText, false, read, read, cursor};
    if (read.isEmpty()) {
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

QTEST_MAIN(LargeTextAccessibleTest)
#include "large_text_accessible_test.moc"
