#pragma once

#include <QLabel>

namespace zintrova {

/// A message text that wraps between words where it can and anywhere where it must. A plain
/// QLabel only breaks between words, so a long run of digits ran past the edge of the box and
/// of the screen. Line breaks show as the user typed or pasted them: CR LF, lone CR and lone LF
/// each break the line once.
class WrappingText : public QLabel {
  public:
    /// Never wider than `widestLine` pixels, however long its lines.
    WrappingText(const QString& text, int widestLine, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int naturalWidth() const;

    QString shown_;
    int widestLine_;
};

/// The widest a message's text may be beside `parent`: half the screen, as the classic message
/// box keeps it, and never so wide that the box with its icon and margins leaves the screen.
int widestMessageLine(const QWidget* parent);

} // namespace zintrova
