#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace zintrova {

class ShortenedFieldText;

/// What accessibility tools read of an entry field with a ShortenedFieldText. Qt's own reading of
/// a line edit takes a field that echoes nothing for a password and reads nothing of it, and that
/// is how a field keeps a text too long to lay out from being laid out. This one reads such a
/// field as the text field it is, by what it shows: the text's two ends and its length, with the
/// cursor and the selection where they are seen, and edits made through it land where they are
/// seen. A field that shows its whole text reads as Qt's own would read it.
class LargeTextAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
  public:
    /// Makes every field with a ShortenedFieldText read through this class, the field given too,
    /// which must have its ShortenedFieldText already.
    static void install(QLineEdit* field);

    explicit LargeTextAccessible(QLineEdit* field);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text which) const override;
    void setText(QAccessible::Text which, const QString& text) override;
    QAccessible::State state() const override;

    void selection(int index, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int index) override;
    void setSelection(int index, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

  private:
    QLineEdit* field() const;
    /// The field's ShortenedFieldText while it shows the text shortened, else null.
    const ShortenedFieldText* whileShortened() const;
    /// What the field shows, and so what is read: its text, or the shortened form.
    QString readText() const;
    /// The place in the field's text that a place in what is read stands for, and back.
    int inText(int offset) const;
    int readAt(int place) const;
};

} // namespace zintrova
