/*
 * Checks where the text cursor goes when a user clicks on the short form that the entry field
 * shows for a very long text. Each row gives a place in that short form and the whole text
 * expected after a 7 is typed there. The test pastes the long text into the dialog, turns the
 * place into a pixel position with the label's font, clicks, types the 7 and compares both the
 * field and the returned answer.
 */
#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace zintrova::test;

class ShortenedFieldTextTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void askTextPutsTheCursorWhereAClickLands_data();
    void askTextPutsTheCursorWhereAClickLands();
};

// The user clicks on the shortened form of a text too long to lay out, then types.
void ShortenedFieldTextTest::askTextPutsTheCursorWhereAClickLands_data() {
    // Where the click lands: before this place of the shortened form, or with -1 past its end.
    QTest::addColumn<int>("shortenedPlace");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("after");
    // Shown as "          …   1234567 (150,007 characters)".
    const QString text = QString(150000, QLatin1Char(' ')) + QStringLiteral("1234567");
    QTest::newRow("past the shortened form") << -1 << false << text + "7";
    QTest::newRow("on the length") << 30 << false << text + "7";
    QTest::newRow("in the first part") << 3 << false << QString(text).insert(3, "7");
    // Ten blanks and the ellipsis make 11 places, so place 11 is where the last ten characters
    // begin, at 150007 - 10 = 149997.
    QTest::newRow("just after the ellipsis")
        << 11 << false << QString(text).insert(text.size() - 10, "7");
    // Three blanks further on: 11 + 3 = 14.
    QTest::newRow("before the digits") << 14 << false << QString(text).insert(text.size() - 7, "7");
    // The cursor was at the end: the selection runs from there.
    QTest::newRow("with Shift, in the first part") << 3 << true << text.left(3) + "7";
}

void ShortenedFieldTextTest::askTextPutsTheCursorWhereAClickLands() {
    QFETCH(int, shortenedPlace);
    QFETCH(bool, shift);
    QFETCH(QString, after);
    const QString text = QString(150000, QLatin1Char(' ')) + QStringLiteral("1234567");
    QString typed;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        pasteInto(field, PasteBy::CtrlV, text);
        const QLabel* label = field->findChild<QLabel*>();
        QVERIFY(label);
        const QString shortened = label->text();
        // Until the label has its full width, the text may not be drawn where the font metrics put
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(
            label->width() >= label->fontMetrics().horizontalAdvance(shortened), kWaitMs);
        const int x =
            shortenedPlace < 0
                ? field->width() - 4
                : label->x() + label->contentsRect().left() +
                      label->fontMetrics().horizontalAdvance(shortened.left(shortenedPlace));
        QTest::mouseClick(field, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                          QPoint(x, field->height() / 2));
        QTest::keyClick(field, Qt::Key_7);
        typed = field->text();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(readable({typed}), readable({after}));
    // QVERIFY prints the expression alone, not two strings of some 150,000 characters.
    QVERIFY(typed == after);
    QVERIFY(answer == after);
}

QTEST_MAIN(ShortenedFieldTextTest)
#include "shortened_field_text_test.moc"
