#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;

namespace zintrova {

/// The shortened form of an entry field's text, shown over the field in place of a text too long
/// to lay out: the text's two ends and its length (see shortenedText()), while the field keeps
/// the whole text. QLineEdit lays out its whole line on every change and measures it again on
/// every paint, even of the blinking cursor, which for ten million characters takes seconds each
/// time; a field that echoes nothing lays out nothing, so a field shortened echoes nothing and
/// this draws its frame and the shortened form in its place. It also tells where the places of
/// the shortened form are drawn, for the clicks on the field and for accessibility tools, which
/// both read the field through it. It is a child of the field and lives as long as the field.
class ShortenedFieldText : public QObject {
  public:
    /// A field text longer than this is shortened: laying out one million characters already
    /// takes a fifth of a second on every change and paint.
    static constexpr qsizetype kLongestLaidOut = 100000;

    explicit ShortenedFieldText(QLineEdit* field);

    /// The field's own, if it has one.
    static const ShortenedFieldText* of(const QLineEdit* field);

    /// Whether the field shows its text shortened.
    bool isShortened() const;
    /// The shortened form, while the field shows it.
    QString text() const;
    /// The place in the shortened form nearest to a point of the field.
    int placeAt(const QPoint& at) const;
    /// Where the character at a place of the shortened form is drawn, in the field's coordinates.
    QRect characterRect(int place) const;

    /// Readies the field for a text about to come: one too long to lay out must find the field
    /// echoing nothing, or QLineEdit lays it out once more.
    void prepare(const QString& coming);
    /// Shows the field's text shortened if it is too long to lay out, else as the field shows it.
    void follow();
    /// Draws the field's frame and background without its text, where the shortened form shows;
    /// gives whether it did, so the field need not paint itself.
    bool paint();
    /// Keeps the shortened form where the field's own text would be, after the field's resize.
    void fit();

  private:
    /// Where the field's own text would be: inside the frame, past the text margins.
    QRect textBox() const;

    QLineEdit* field_;
    QLabel* label_;
    int plainMinimumWidth_;
};

} // namespace zintrova
