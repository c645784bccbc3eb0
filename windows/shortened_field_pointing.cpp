#include "windows/shortened_field_pointing.hpp"

#include "windows/field_selection.hpp"
#include "windows/shortened_field_text.hpp"
#include "windows/shortened_text.hpp"

#include <QLineEdit>
#include <QMouseEvent>

namespace zintrova {

ShortenedFieldPointing::ShortenedFieldPointing(QLineEdit* field,
                                               const ShortenedFieldText* shortened)
    : field_(field), shortened_(shortened) {}

bool ShortenedFieldPointing::point(const QMouseEvent* mouse) {
    if (!shortened_->isShortened()) {
        return false;
    }
    if (mouse->type() == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
    } else if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::MiddleButton) {
        return false;
    }
    const QString& text = field_->text();
    const int place = int(placeInText(text, shortened_->placeAt(mouse->position().toPoint())));
    const bool extends =
        mouse->type() == QEvent::MouseMove ||
        (mouse->modifiers() & Qt::ShiftModifier && mouse->button() == Qt::LeftButton);
    if (mouse->type() != QEvent::MouseMove) {
        pressedAt_ = extends ? selectionOf(field_).anchor : place;
    }
    if (extends && place != pressedAt_) {
        field_->setSelection(pressedAt_, place - pressedAt_);
    } else {
        field_->setCursorPosition(place);
    }
    return true;
}

} // namespace zintrova
