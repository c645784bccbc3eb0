#pragma once

class QLineEdit;
class QMouseEvent;

namespace zintrova {

class ShortenedFieldText;

/// Clicks and drags on an entry field while its ShortenedFieldText shows the text by its two ends
/// and its length. QLineEdit finds every point of a text it does not lay out at the text's start,
/// and would put the cursor there, unseen, for the next key to type at; here a press puts the
/// cursor at the place of the text that the shortened form shows under the pointer (the length
/// stands for the end), Shift extends the selection to it, and a drag selects from the press.
class ShortenedFieldPointing {
  public:
    ShortenedFieldPointing(QLineEdit* field, const ShortenedFieldText* shortened);

    /// For a press, a double click or a move on the field, while its text is shortened: moves
    /// the cursor or the selection for the left button, the cursor for the middle one as QLineEdit
    /// does, and gives whether it did, so that the field need not.
    bool point(const QMouseEvent* mouse);

  private:
    QLineEdit* field_;
    const ShortenedFieldText* shortened_;
    // Where the last press put the cursor, for a drag to select from.
    int pressedAt_ = 0;
};

} // namespace zintrova
