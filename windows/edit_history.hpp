#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace zintrova {

/// The undo history of a text of any length. Each step keeps only what its edit changed, so a
/// step over ten million characters costs what those characters cost, once, and Undo and Redo
/// rebuild the text from it. The oldest steps give way once the steps together keep more than
/// kMostKept characters; the latest step is always kept, however large.
class EditHistory {
  public:
    /// Room for the latest few replacements of a text of millions of characters: every
    /// Select All and Paste of a new 10 MB text would otherwise keep the 20 MB it replaced alive
    /// until the field goes.
    static constexpr qsizetype kMostKept = qsizetype(32) * 1024 * 1024;

    /// A selection by its fixed end and the cursor; both alike when nothing is selected.
    struct Selection {
        int anchor;
        int cursor;
    };
    /// An edit to make: `length` characters at `at` give way to `inserted`.
    struct Replacement {
        qsizetype at;
        qsizetype length;
        QString inserted;
    };

    /// Makes the replacements on the text, in order, and records them as one step that Undo takes
    /// back whole; typing straight after typing joins its step, as in QLineEdit. Gives the new
    /// text.
    QString edit(const QString& text, const std::vector<Replacement>& replacements,
                 Selection before, Selection after, bool typing = false);
    /// Records the change from one text to the other, made elsewhere, as a step of its own.
    void recordChange(const QString& before, const QString& after, Selection selectionBefore,
                      Selection selectionAfter);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    /// The text as it was before the last step, and its selection then. Only where canUndo().
    std::pair<QString, Selection> undo(const QString& text);
    /// The text with the step last taken back made again, and its selection after it. Only where
    /// canRedo().
    std::pair<QString, Selection> redo(const QString& text);

  private:
    /// An edit made: what was at `at` and what took its place.
    struct Change {
        qsizetype at;
        QString removed;
        QString inserted;
    };
    struct Step {
        std::vector<Change> changes;
        Selection before;
        Selection after;
        bool typing = false;
    };

    static qsizetype kept(const Step& step);
    void push(Step step);
    void dropOldest();

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    // The characters all the steps keep between them.
    qsizetype kept_ = 0;
};

} // namespace zintrova
