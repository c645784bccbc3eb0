#pragma once

#include "windows/edit_history.hpp"

#include <QLineEdit>

namespace zintrova {

/// The field's selection by its fixed end and its cursor. QLineEdit tells only where a selection
/// starts and how long it is: its fixed end is whichever end the cursor is not at.
inline EditHistory::Selection selectionOf(const QLineEdit* field) {
    const int cursor = field->cursorPosition();
    if (!field->hasSelectedText()) {
        return {cursor, cursor};
    }
    const int start = field->selectionStart();
    const int end = start + field->selectionLength();
    return {cursor == start ? end : start, cursor};
}

} // namespace zintrova
