#pragma once

#include "windows/edit_history.hpp"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;

/// Keeps an entry field quick with texts of millions of characters, which QLineEdit alone is
/// not: it records one undo step per character it inserts or removes (seconds and hundreds of
/// megabytes for ten million), lays out its whole line at every change and measures it again at
/// every paint. Installed on a field, this filter
///  - makes every large insertion or removal itself, in one step, whatever brings it: typing
///    over a selection, Delete, Backspace, Cut, pastes by key, menu or middle button, a drop, an
///    input method;
///  - once it has made one, or the text has grown too long to lay out, keeps the field's undo
///    history itself, one entry per edit holding only what the edit changed, and answers Undo
///    and Redo from it;
///  - shows a text too long to lay out by its two ends and its length instead, while the field
///    keeps the whole text. Only the shown places can be pointed at: a click puts the cursor
///    where it lands in the shown form (on the length, at the end), a drag selects from there,
///    Home and End still move the cursor, Delete and Backspace erase one character there, and a
///    drop or a middle-button paste goes at the end. Accessibility tools read the shown form
///    too, as a text field (see LargeTextAccessible).
/// The field's text stays the user's whole text throughout.
class LargeTextFilter : public QObject {
  public:
    /// A field text longer than this is not laid out: QLineEdit lays out its whole line on every
    /// change and measures it again on every paint, even of the blinking cursor, which for ten
    /// million characters takes seconds each time, and a fifth of a second for one million. The
    /// field then shows the text's two ends and its length instead; the text itself stays whole.
    static constexpr qsizetype kLongestLaidOut = 100000;

    /// Installs itself on the field, which owns it.
    explicit LargeTextFilter(QLineEdit* field);

    /// The filter installed on the field, if any.
    static LargeTextFilter* of(const QObject* field);
    /// Whether the field shows its text shortened, by shownText().
    bool shortened() const;
    QString shownText() const;
    /// The place in shownText() nearest to a point of the field.
    int shownPlaceAt(const QPoint& at) const;
    /// Where the character at a place of shownText() is drawn, in the field's coordinates.
    QRect shownCharacterRect(int place) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Selection = EditHistory::Selection;

    bool filterKey(QKeyEvent* key, bool overriding);
    bool filterInputMethod(QInputMethodEvent* event);
    bool filterDrop(QDropEvent* event);
    bool filterMiddleButtonPaste();
    bool filterPointing(const QMouseEvent* mouse);
    void showContextMenu(const QContextMenuEvent* event);
    void takeOverAction(QMenu* menu, const char* name, const char* text, bool enabled,
                        std::function<void()> action);

    /// Whether an edit that inserts this much goes through this filter rather than the field.
    bool takesEdit(qsizetype inserted, bool replacesSelection = true) const;
    bool hidden() const;
    Selection selection() const;

    void replaceSelection(const QString& inserted, bool typing = false);
    void removeRange(qsizetype from, qsizetype to);
    void copySelection(bool cut);
    /// Makes the replacements, in order, as one step that Undo takes back whole.
    void edit(const std::vector<EditHistory::Replacement>& replacements, Selection after,
              bool typing = false);
    /// Takes over the field's own undo history as steps of this filter's, so that Undo goes on
    /// past the first large edit to the edits before it. QLineEdit gives no access to it but by
    /// undoing, so the field walks back through it and forward again.
    void adoptFieldHistory();
    void undo();
    void redo();
    /// Puts the whole text into the field without QLineEdit's own undo steps or layout.
    void show(const QString& text, Selection selection);

    /// Records a change the field made itself once this filter keeps the history.
    void noticeChange();
    void showText();
    void paintFrame();
    QRect summaryBox() const;

    QLineEdit* edit_;
    QLabel* summary_;
    int plainMinimumWidth_;
    // The text as last seen, to tell what the field's own edits changed.
    QString seen_;
    // Where the last press put the cursor, for a drag to select from.
    int pressedAt_ = 0;
    bool showing_ = false;
    bool ownHistory_ = false;
    EditHistory history_;
};
