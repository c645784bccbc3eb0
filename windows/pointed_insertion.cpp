/*
 * Works out where a dropped or middle-button text goes in and what is selected afterwards; the
 * field itself is left unchanged, so the caller has to make the edit.
 */
#include "windows/pointed_insertion.hpp"

#include "windows/shortened_field_text.hpp"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>

namespace zintrova {

std::optional<PointedInsertion>
droppedInsertion(QLineEdit* field, const ShortenedFieldText& shortened, const QDropEvent* drop) {
    const QMimeData* data = drop->mimeData();
    if (field->isReadOnly() || !data || !data->hasText()) {
        return std::nullopt;
    }
    const QString dropped = data->text();
    // cursorPositionAt reads the point in the field's own coordinates, so the drop event must be
    // one delivered to this field.
    const int at = shortened.isShortened() ? int(field->text().size())
                                           : field->cursorPositionAt(drop->position().toPoint());
    const int end = int(at + dropped.size());
    // Three characters dropped at 4 give 4 to 7 when they come from this field, otherwise just a
    // cursor at 7.
    const EditHistory::Selection after = drop->source() == field ? EditHistory::Selection{at, end}
                                                                 : EditHistory::Selection{end, end};
    return PointedInsertion{at, dropped, after};
}

std::optional<PointedInsertion> middleButtonInsertion(const QLineEdit* field,
                                                      const ShortenedFieldText& shortened) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (field->isReadOnly() || !clipboard->supportsSelection()) {
        return std::nullopt;
    }
    // An empty selection still yields an insertion, with no text and the cursor at its place.
    const QString pasted = clipboard->text(QClipboard::Selection);
    const int at = shortened.isShortened() ? int(field->text().size()) : field->cursorPosition();
    const int end = int(at + pasted.size());
    return PointedInsertion{at, pasted, {end, end}};
}

} // namespace zintrova
