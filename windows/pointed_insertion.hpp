#pragma once

#include "windows/edit_history.hpp"

#include <QString>
#include <optional>

class QDropEvent;
class QLineEdit;

namespace zintrova {

class ShortenedFieldText;

/// A text the user puts into an entry field by pointing rather than at the cursor: a drop, or a
/// paste of the selection by the middle button. It goes where the pointer is in a text the field
/// lays out; in a text shown shortened, which has no places of its own to point at, at its end.
struct PointedInsertion {
    int at;
    QString text;
    /// The selection once it is in.
    EditHistory::Selection after;
};

/// What a drop brings to the field: nothing for a field that is read only or a drop without
/// text. Dropped from the field itself, the copy comes out selected, as QLineEdit leaves it.
std::optional<PointedInsertion>
droppedInsertion(QLineEdit* field, const ShortenedFieldText& shortened, const QDropEvent* drop);

/// What the release of the middle button pastes into the field: the selection, where the
/// platform has one and the field is not read only. The press has put the cursor under the
/// pointer.
std::optional<PointedInsertion> middleButtonInsertion(const QLineEdit* field,
                                                      const ShortenedFieldText& shortened);

} // namespace zintrova
