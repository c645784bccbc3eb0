#pragma once

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

// What the suites of the entry field do to it as the user would, and read of it.
namespace zintrova::test {

// A loaded machine can take seconds to lay out a dialog; each wait below ends as soon as what it
// waits for is there, so a generous limit costs nothing.
inline constexpr int kWaitMs = 30000;

inline QLineEdit* entryField(QWidget* dialog) {
    return dialog->findChild<QLineEdit*>();
}

inline QPushButton* dialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

/// Chooses the item of the field's context menu that is named `name`, as the user would.
inline void triggerMenuAction(QLineEdit* field, const QString& name) {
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
inline void pasteInto(QLineEdit* field, PasteBy how, const QString& text) {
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
inline QStringList editSteps(QLineEdit* field, const QStringList& steps) {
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
inline QStringList readable(const QStringList& texts) {
    QStringList shown;
    for (const QString& text : texts) {
        shown << (text.size() <= 30 ? text
                                    : QStringLiteral("%1 characters: %2...%3")
                                          .arg(text.size())
                                          .arg(text.left(12), text.right(12)));
    }
    return shown;
}

/// The shortened form the field shows in place of a text too long to lay out, if any.
inline QString shortenedForm(QLineEdit* field) {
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

inline Reading readField(QLineEdit* field) {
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

} // namespace zintrova::test

Q_DECLARE_METATYPE(zintrova::test::PasteBy)
