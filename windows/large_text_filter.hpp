#pragma once

#include "windows/edit_history.hpp"
#include "windows/pointed_insertion.hpp"
#include "windows/shortened_field_pointing.hpp"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;

namespace zintrova {

class ShortenedFieldText;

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
///  - while its ShortenedFieldText shows a text too long to lay out by its two ends and its length,
///    lets only the places of that shortened form be pointed at: a click puts the cursor where
///    it lands in the shortened form (on the length, at the end), a drag selects from there,
///    Home and End still move the cursor, Delete and Backspace erase one character there, and a
///    drop or a middle-button paste goes at the end (ShortenedFieldPointing, PointedInsertion).
/// The field's text stays the user's whole text throughout.
class LargeTextFilter : public QObject {
  public:
    /// Installs itself on the field, which owns it, with the field's ShortenedFieldText.
    explicit LargeTextFilter(QLineEdit* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Selection = EditHistory::Selection;

    bool filterKey(QKeyEvent* key, bool overriding);
    bool filterInputMethod(QInputMethodEvent* event);
    bool filterDrop(QDropEvent* event);
    /// Makes a drop or a middle-button paste that this filter takes, and gives whether it did.
    bool insert(const std::optional<PointedInsertion>& insertion);
    void showContextMenu(const QContextMenuEvent* event);

    /// Whether an edit that inserts this much goes through this filter rather than the field.
    bool takesEdit(qsizetype inserted, bool replacesSelection = true) const;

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
    void putText(const QString& text, Selection selection);

    /// Records a change the field made itself once this filter keeps the history.
    void noticeChange();

    QLineEdit* field_;
    ShortenedFieldText* shortened_;
    ShortenedFieldPointing pointing_;
    // The text as last seen, to tell what the field's own edits changed.
    QString seen_;
    bool putting_ = false;
    bool ownHistory_ = false;
    EditHistory history_;
};

} // namespace zintrova
