#include "tests/support/entry_field_steps.hpp"
#include "tests/support/qt_services_suite.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest>

using namespace zintrova::test;

class ShortenedFieldPointingTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void askTextSelectsWhereThePointerGoes_data();
    void askTextSelectsWhereThePointerGoes();
};

namespace {

// Shown as "          …   1234567 (150,007 characters)".
QString longText() {
    return QString(150000, QLatin1Char(' ')) + QStringLiteral("1234567");
}

// Where a place of the shortened form is drawn in the field, or with -1 past the form's end.
QPoint shortenedPlace(QLineEdit* field, int place) {
    const QLabel* label = field->findChild<QLabel*>();
    const int x = place < 0 ? field->width() - 4
                            : label->x() + label->contentsRect().left() +
                                  label->fontMetrics().horizontalAdvance(label->text().left(place));
    return {x, field->height() / 2};
}

void send(QLineEdit* field, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
          Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(field->mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(field, &event);
}

} // namespace

// The user presses on the shortened form of a text too long to lay out, maybe drags, then types
// over what is selected. A step is "press:P", "shift:P" (a press with Shift), "double:P",
// "drag:P" (a move with the left button held) or "release:P", P a place of the shortened form
// or -1 past its end; "^A" selects all.
void ShortenedFieldPointingTest::askTextSelectsWhereThePointerGoes_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");
    const QString text = longText();
    const QString digits = QStringLiteral("1234567");
    const auto steps = [](const char* list) { return QString::fromLatin1(list).split(' '); };
    QTest::newRow("dragged from the first part to before the digits")
        << steps("press:3 drag:14 release:14") << text.left(3) + "7" + digits;
    QTest::newRow("dragged backwards")
        << steps("press:14 drag:3 release:3") << text.left(3) + "7" + digits;
    QTest::newRow("dragged onto the length")
        << steps("press:3 drag:30 release:30") << text.left(3) + "7";
    QTest::newRow("dragged and back to where it began")
        << steps("press:3 drag:14 drag:3 release:3") << QString(text).insert(3, "7");
    QTest::newRow("double-clicked") << steps("double:3") << QString(text).insert(3, "7");
    // Shift extends from the selection's fixed end: after Select All, its start.
    QTest::newRow("Shift after Select All") << steps("^A shift:14") << "7" + digits;
    QTest::newRow("Shift after a press")
        << steps("press:3 release:3 shift:14 release:14") << text.left(3) + "7" + digits;
    // A move with no button held leaves the cursor where the press put it.
    QTest::newRow("moved without a button")
        << steps("press:3 release:3 hover:14") << QString(text).insert(3, "7");
}

void ShortenedFieldPointingTest::askTextSelectsWhereThePointerGoes() {
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    QString typed;
    guard_->expect([&](QWidget* dialog) {
        QLineEdit* field = entryField(dialog);
        pasteInto(field, PasteBy::CtrlV, longText());
        const QLabel* label = field->findChild<QLabel*>();
        QVERIFY(label);
        QTRY_VERIFY_WITH_TIMEOUT(
            label->width() >= label->fontMetrics().horizontalAdvance(label->text()), kWaitMs);
        for (const QString& step : steps) {
            if (step == QLatin1String("^A")) {
                QTest::keySequence(field, QKeySequence::SelectAll);
                continue;
            }
            const QString kind = step.section(':', 0, 0);
            const QPoint at = shortenedPlace(field, step.section(':', 1).toInt());
            if (kind == QLatin1String("press") || kind == QLatin1String("shift")) {
                send(field, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                     kind == QLatin1String("shift") ? Qt::ShiftModifier : Qt::NoModifier);
            } else if (kind == QLatin1String("double")) {
                send(field, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
                send(field, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
                send(field, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
                send(field, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            } else if (kind == QLatin1String("drag")) {
                send(field, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            } else if (kind == QLatin1String("hover")) {
                send(field, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            } else {
                send(field, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            }
        }
        QTest::keyClick(field, Qt::Key_7);
        typed = field->text();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));

    QCOMPARE(readable({typed}), readable({after}));
    QVERIFY(typed == after);
    QVERIFY(answer == after);
}

QTEST_MAIN(ShortenedFieldPointingTest)
#include "shortened_field_pointing_test.moc"
