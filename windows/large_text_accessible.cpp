#include "windows/large_text_accessible.hpp"

#include "windows/shortened_field_text.hpp"
#include "windows/shortened_text.hpp"

#include <QLineEdit>

namespace zintrova {

namespace {

QAccessibleInterface* fieldWithShortenedText(const QString&, QObject* object) {
    auto* field = qobject_cast<QLineEdit*>(object);
    return field && ShortenedFieldText::of(field) ? new LargeTextAccessible(field) : nullptr;
}

} // namespace

void LargeTextAccessible::install(QLineEdit* field) {
    static const bool installed = [] {
        QAccessible::installFactory(fieldWithShortenedText);
        return true;
    }();
    Q_UNUSED(installed);
    // A field already read before its ShortenedFieldText came has Qt's own reading, which stays
    // until the field goes unless it is dropped.
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(field);
    if (reading && !dynamic_cast<LargeTextAccessible*>(reading)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(reading));
    }
}

LargeTextAccessible::LargeTextAccessible(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText) {}

QLineEdit* LargeTextAccessible::field() const {
    return static_cast<QLineEdit*>(widget());
}

const ShortenedFieldText* LargeTextAccessible::whileShortened() const {
    const ShortenedFieldText* shortened = ShortenedFieldText::of(field());
    return shortened && shortened->isShortened() ? shortened : nullptr;
}

QString LargeTextAccessible::readText() const {
    if (const ShortenedFieldText* shortened = whileShortened()) {
        return shortened->text();
    }
    return field()->echoMode() == QLineEdit::Normal ? field()->text() : QString();
}

int LargeTextAccessible::inText(int offset) const {
    return whileShortened() ? int(placeInText(field()->text(), offset)) : offset;
}

int LargeTextAccessible::readAt(int place) const {
    return whileShortened() ? int(placeInShortened(field()->text(), place)) : place;
}

void* LargeTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString LargeTextAccessible::text(QAccessible::Text which) const {
    QString said;
    if (which == QAccessible::Value) {
        said = readText();
    }
    return said.isEmpty() ? QAccessibleWidget::text(which) : said;
}

void LargeTextAccessible::setText(QAccessible::Text which, const QString& text) {
    if (which == QAccessible::Value) {
        field()->setText(text);
    } else {
        QAccessibleWidget::setText(which, text);
    }
}

QAccessible::State LargeTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (field()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    // A shortened text shows, unlike a password.
    state.passwordEdit = field()->echoMode() != QLineEdit::Normal && !whileShortened();
    state.selectableText = true;
    return state;
}

void LargeTextAccessible::selection(int index, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (index != 0 || !field()->hasSelectedText()) {
        return;
    }
    const int start = field()->selectionStart();
    *startOffset = readAt(start);
    *endOffset = readAt(start + field()->selectionLength());
}

int LargeTextAccessible::selectionCount() const {
    return field()->hasSelectedText() ? 1 : 0;
}

void LargeTextAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void LargeTextAccessible::removeSelection(int index) {
    if (index == 0) {
        field()->deselect();
    }
}

void LargeTextAccessible::setSelection(int index, int startOffset, int endOffset) {
    if (index == 0) {
        const int start = inText(startOffset);
        field()->setSelection(start, inText(endOffset) - start);
    }
}

int LargeTextAccessible::cursorPosition() const {
    return readAt(field()->cursorPosition());
}

void LargeTextAccessible::setCursorPosition(int position) {
    field()->setCursorPosition(inText(position));
}

QString LargeTextAccessible::text(int startOffset, int endOffset) const {
    return startOffset > endOffset ? QString()
                                   : readText().mid(startOffset, endOffset - startOffset);
}

int LargeTextAccessible::characterCount() const {
    return int(readText().size());
}

QRect LargeTextAccessible::characterRect(int offset) const {
    QRect box;
    if (const ShortenedFieldText* shortened = whileShortened()) {
        box = shortened->characterRect(offset);
    } else {
        // Measured from the cursor, the one place QLineEdit tells.
        const QString text = readText();
        if (offset < 0 || offset >= text.size()) {
            return QRect();
        }
        const QFontMetrics metrics(field()->font());
        const QRect cursor = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int cursorAt = field()->cursorPosition();
        const int x = cursor.x() + metrics.horizontalAdvance(text.left(offset)) -
                      metrics.horizontalAdvance(text.left(cursorAt));
        box = QRect(x, cursor.y(), metrics.horizontalAdvance(text.mid(offset, 1)), cursor.height());
    }
    return box.translated(field()->mapToGlobal(QPoint(0, 0)));
}

int LargeTextAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint at = field()->mapFromGlobal(point);
    if (const ShortenedFieldText* shortened = whileShortened()) {
        return shortened->placeAt(at);
    }
    return field()->cursorPositionAt(at);
}

void LargeTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The field scrolls to show its cursor.
    setCursorPosition(endIndex);
    setCursorPosition(startIndex);
}

QString LargeTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return QString();
}

void LargeTextAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void LargeTextAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void LargeTextAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    const int start = inText(startOffset);
    field()->setText(field()->text().replace(start, inText(endOffset) - start, text));
}

} // namespace zintrova
