#include "windows/large_text_filter.hpp"

#include "windows/field_selection.hpp"
#include "windows/menu_action_takeover.hpp"
#include "windows/shortened_field_text.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <functional>

namespace zintrova {

namespace {

// An insertion or removal of more characters than this is made in one step. QLineEdit makes one
// undo step per character, which for a megabyte kept the window from answering for a second.
constexpr qsizetype kLargeEdit = 10000;

/// Whether QLineEdit pastes the X11 selection for this paste key rather than the clipboard, as it
/// does for Ctrl+Shift+Insert under the plain X11 key scheme. Qt tells the scheme only through
/// its key bindings: of the schemes with Ctrl+Shift+Insert for Paste, that one alone has no key
/// for Replace (KDE's is Ctrl+R, GNOME's Ctrl+H).
bool pastesSelection(const QKeyEvent* key) {
    return key->key() == Qt::Key_Insert &&
           key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
           QKeySequence::keyBindings(QKeySequence::Replace).isEmpty() &&
           QGuiApplication::clipboard()->supportsSelection();
}

/// A key that QLineEdit turns into typed text.
bool isTyping(const QKeyEvent* key) {
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
           key->key() != Qt::Key_Delete && key->key() != Qt::Key_Backspace;
}

/// The length of one character at `at` of the text, going forwards or backwards: two QChars for
/// one outside the basic plane.
qsizetype characterLength(const QString& text, qsizetype at, bool forwards) {
    if (forwards) {
        return at + 1 < text.size() && text.at(at).isHighSurrogate() &&
                       text.at(at + 1).isLowSurrogate()
                   ? 2
                   : 1;
    }
    return at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate() ? 2 : 1;
}

} // namespace

LargeTextFilter::LargeTextFilter(QLineEdit* field)
    : QObject(field), field_(field), shortened_(new ShortenedFieldText(field)),
      pointing_(field, shortened_), seen_(field->text()) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this] {
        noticeChange();
        shortened_->follow();
    });
}

bool LargeTextFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        return filterKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::ShortcutOverride);
    case QEvent::InputMethod:
        return filterInputMethod(static_cast<QInputMethodEvent*>(event));
    case QEvent::Drop:
        return filterDrop(static_cast<QDropEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return pointing_.point(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
               insert(middleButtonInsertion(field_, *shortened_));
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent*>(event));
        return true;
    case QEvent::Paint:
        return shortened_->paint();
    case QEvent::Resize:
        shortened_->fit();
        return false;
    default:
        return false;
    }
}

bool LargeTextFilter::filterKey(QKeyEvent* key, bool overriding) {
    std::function<void()> action;
    const bool editable = !field_->isReadOnly();
    const bool selected = field_->hasSelectedText();
    const int cursor = field_->cursorPosition();
    const qsizetype size = field_->text().size();
    const bool control = key->modifiers() & Qt::ControlModifier;
    if (key->matches(QKeySequence::Undo)) {
        if (ownHistory_ && editable) {
            action = [this] { undo(); };
        }
    } else if (key->matches(QKeySequence::Redo)) {
        if (ownHistory_ && editable) {
            action = [this] { redo(); };
        }
    } else if (key->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text(
            pastesSelection(key) ? QClipboard::Selection : QClipboard::Clipboard);
        if (editable && takesEdit(pasted.size())) {
            action = [this, pasted] { replaceSelection(pasted); };
        }
    } else if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) {
        const bool cut = key->matches(QKeySequence::Cut) && editable;
        // QLineEdit copies nothing from a text it does not show.
        if (shortened_->isShortened() || (cut && takesEdit(0))) {
            action = [this, cut] { copySelection(cut); };
        }
    } else if (key->matches(QKeySequence::DeleteEndOfLine) && editable &&
               (ownHistory_ || size - cursor > kLargeEdit)) {
        action = [this, cursor, size] {
            field_->setSelection(cursor, int(size - cursor));
            copySelection(true);
        };
    } else if (key->matches(QKeySequence::DeleteCompleteLine) && editable &&
               (ownHistory_ || size > kLargeEdit)) {
        action = [this] {
            field_->selectAll();
            copySelection(true);
        };
    } else if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && editable) {
        const bool forwards = key->key() == Qt::Key_Delete;
        if (selected && takesEdit(0)) {
            action = [this] { replaceSelection(QString()); };
        } else if (!selected && !control && ownHistory_) {
            // QLineEdit's own Delete finds nothing after the cursor in a text it does not lay out.
            action = [this, forwards, cursor] {
                const QString& text = field_->text();
                if (forwards && cursor < text.size()) {
                    removeRange(cursor, cursor + characterLength(text, cursor, true));
                } else if (!forwards && cursor > 0) {
                    removeRange(cursor - characterLength(text, cursor, false), cursor);
                }
            };
        }
    } else if (isTyping(key) && editable && takesEdit(key->text().size())) {
        const QString typed = key->text();
        action = [this, typed] { replaceSelection(typed, true); };
    }
    if (!action) {
        return false;
    }
    if (overriding) {
        // Keeps the key from any shortcut so that it comes to the field as a key press.
        key->accept();
        return true;
    }
    action();
    return true;
}

bool LargeTextFilter::filterInputMethod(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    if (field_->isReadOnly() || (committed.isEmpty() && event->replacementLength() == 0) ||
        !takesEdit(committed.size())) {
        return false;
    }
    // The commit replaces the selection, and the replacement range is counted from where the
    // selection began.
    const Selection now = selectionOf(field_);
    const qsizetype start = std::min(now.anchor, now.cursor);
    const qsizetype selected = std::abs(now.cursor - now.anchor);
    const qsizetype size = field_->text().size() - selected;
    const qsizetype from = std::clamp<qsizetype>(start + event->replacementStart(), 0, size);
    const qsizetype length = std::clamp<qsizetype>(event->replacementLength(), 0, size - from);
    const int after = int(from + committed.size());
    edit({{start, selected, {}}, {from, length, committed}}, {after, after}, true);
    if (!event->preeditString().isEmpty()) {
        // What is still being composed goes to the field as it would have.
        QInputMethodEvent composing(event->preeditString(), event->attributes());
        QCoreApplication::sendEvent(field_, &composing);
    }
    event->accept();
    return true;
}

bool LargeTextFilter::filterDrop(QDropEvent* event) {
    if (!insert(droppedInsertion(field_, *shortened_, event))) {
        return false;
    }
    event->acceptProposedAction();
    return true;
}

bool LargeTextFilter::insert(const std::optional<PointedInsertion>& insertion) {
    if (!insertion || !takesEdit(insertion->text.size(), false)) {
        return false;
    }
    edit({{insertion->at, 0, insertion->text}}, insertion->after);
    return true;
}

void LargeTextFilter::showContextMenu(const QContextMenuEvent* event) {
    QMenu* menu = field_->createStandardContextMenu();
    const bool editable = !field_->isReadOnly();
    const bool selected = field_->hasSelectedText();
    if (ownHistory_) {
        takeOverAction(menu, this, "edit-undo", "&Undo", editable && history_.canUndo(),
                       [this] { undo(); });
        takeOverAction(menu, this, "edit-redo", "&Redo", editable && history_.canRedo(),
                       [this] { redo(); });
    }
    const QString pasted = QGuiApplication::clipboard()->text();
    if (editable && takesEdit(pasted.size())) {
        takeOverAction(menu, this, "edit-paste", "&Paste", !pasted.isEmpty(),
                       [this] { replaceSelection(QGuiApplication::clipboard()->text()); });
    }
    if (shortened_->isShortened() || takesEdit(0)) {
        takeOverAction(menu, this, "edit-cut", "Cu&t", selected && editable,
                       [this] { copySelection(true); });
        takeOverAction(menu, this, "edit-delete", "Delete", selected && editable,
                       [this] { replaceSelection(QString()); });
    }
    if (shortened_->isShortened()) {
        takeOverAction(menu, this, "edit-copy", "&Copy", selected,
                       [this] { copySelection(false); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool LargeTextFilter::takesEdit(qsizetype inserted, bool replacesSelection) const {
    const qsizetype selected = field_->selectionLength();
    // An edit that takes the text past what the field lays out is made here too, so that the
    // field's own history comes over with it rather than being left behind.
    const qsizetype after = field_->text().size() - (replacesSelection ? selected : 0) + inserted;
    return ownHistory_ || inserted > kLargeEdit || selected > kLargeEdit ||
           after > ShortenedFieldText::kLongestLaidOut;
}

void LargeTextFilter::replaceSelection(const QString& inserted, bool typing) {
    const Selection now = selectionOf(field_);
    const int start = std::min(now.anchor, now.cursor);
    const int length = std::abs(now.cursor - now.anchor);
    const int after = int(start + inserted.size());
    edit({{start, length, inserted}}, {after, after}, typing);
}

void LargeTextFilter::removeRange(qsizetype from, qsizetype to) {
    edit({{from, to - from, {}}}, {int(from), int(from)});
}

void LargeTextFilter::copySelection(bool cut) {
    if (!field_->hasSelectedText()) {
        return;
    }
    QGuiApplication::clipboard()->setText(field_->selectedText());
    if (cut && !field_->isReadOnly()) {
        replaceSelection(QString());
    }
}

void LargeTextFilter::edit(const std::vector<EditHistory::Replacement>& replacements,
                           Selection after, bool typing) {
    if (!ownHistory_) {
        adoptFieldHistory();
    }
    putText(history_.edit(field_->text(), replacements, selectionOf(field_), after, typing), after);
}

void LargeTextFilter::adoptFieldHistory() {
    struct State {
        QString text;
        Selection selection;
    };
    putting_ = true;
    std::vector<State> states{{field_->text(), selectionOf(field_)}};
    while (field_->isUndoAvailable()) {
        field_->undo();
        states.push_back({field_->text(), selectionOf(field_)});
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        field_->redo();
    }
    putting_ = false;
    // The field may have left the selection elsewhere on its way back.
    const Selection now = states.front().selection;
    field_->setSelection(now.anchor, now.cursor - now.anchor);
    seen_ = field_->text();
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        history_.recordChange(states[i].text, states[i - 1].text, states[i].selection,
                              states[i - 1].selection);
    }
    ownHistory_ = true;
}

void LargeTextFilter::undo() {
    if (history_.canUndo()) {
        const auto [text, selection] = history_.undo(field_->text());
        putText(text, selection);
    }
}

void LargeTextFilter::redo() {
    if (history_.canRedo()) {
        const auto [text, selection] = history_.redo(field_->text());
        putText(text, selection);
    }
}

void LargeTextFilter::putText(const QString& text, Selection selection) {
    putting_ = true;
    shortened_->prepare(text);
    field_->setText(text);
    if (selection.anchor == selection.cursor) {
        field_->setCursorPosition(selection.cursor);
    } else {
        field_->setSelection(selection.anchor, selection.cursor - selection.anchor);
    }
    putting_ = false;
    seen_ = field_->text();
}

void LargeTextFilter::noticeChange() {
    const QString now = field_->text();
    const QString before = std::exchange(seen_, now);
    if (putting_ || (!ownHistory_ && now.size() <= ShortenedFieldText::kLongestLaidOut)) {
        return;
    }
    // Some edit of the field's own, by a key this filter leaves to it or by a program such as a
    // screen reader.
    const Selection after = selectionOf(field_);
    history_.recordChange(before, now, {after.cursor, after.cursor}, after);
    ownHistory_ = true;
}

} // namespace zintrova
