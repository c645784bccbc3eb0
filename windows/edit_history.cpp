#include "windows/edit_history.hpp"

#include <QStringView>
#include <algorithm>

namespace zintrova {

namespace {

/// The text with `length` characters at `at` replaced. Made in one allocation, and in none where
/// the whole text goes: copying ten million characters into fresh memory takes a good part of
/// the time an edit may take.
QString replaced(const QString& text, qsizetype at, qsizetype length, const QString& inserted) {
    if (at == 0 && length == text.size()) {
        return inserted;
    }
    QString result;
    result.reserve(text.size() - length + inserted.size());
    result.append(QStringView(text).first(at));
    result.append(inserted);
    result.append(QStringView(text).sliced(at + length));
    return result;
}

} // namespace

QString EditHistory::edit(const QString& text, const std::vector<Replacement>& replacements,
                          Selection before, Selection after, bool typing) {
    QString result = text;
    std::vector<Change> changes;
    for (const Replacement& replacement : replacements) {
        if (replacement.length == 0 && replacement.inserted.isEmpty()) {
            continue;
        }
        changes.push_back(
            {replacement.at, result.mid(replacement.at, replacement.length), replacement.inserted});
        result = replaced(result, replacement.at, replacement.length, replacement.inserted);
    }
    if (changes.empty()) {
        return result;
    }
    Step* last = undo_.empty() ? nullptr : &undo_.back();
    const bool continues = typing && last && last->typing && redo_.empty() &&
                           last->changes.size() == 1 && changes.size() == 1 &&
                           changes[0].removed.isEmpty() &&
                           changes[0].at == last->changes[0].at + last->changes[0].inserted.size();
    if (continues) {
        last->changes[0].inserted += changes[0].inserted;
        last->after = after;
        kept_ += changes[0].inserted.size();
        dropOldest();
        return result;
    }
    push({std::move(changes), before, after, typing});
    return result;
}

void EditHistory::recordChange(const QString& before, const QString& after,
                               Selection selectionBefore, Selection selectionAfter) {
    // All between the two ends the texts share.
    const qsizetype shorter = std::min(before.size(), after.size());
    const qsizetype same =
        std::mismatch(before.begin(), before.begin() + shorter, after.begin()).first -
        before.begin();
    const qsizetype sameAtEnd =
        std::mismatch(before.rbegin(), before.rbegin() + (shorter - same), after.rbegin()).first -
        before.rbegin();
    if (same == before.size() && same == after.size()) {
        return;
    }
    push({{{same, before.mid(same, before.size() - same - sameAtEnd),
            after.mid(same, after.size() - same - sameAtEnd)}},
          selectionBefore,
          selectionAfter});
}

std::pair<QString, EditHistory::Selection> EditHistory::undo(const QString& text) {
    Step step = std::move(undo_.back());
    undo_.pop_back();
    QString result = text;
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
        result = replaced(result, change->at, change->inserted.size(), change->removed);
    }
    const Selection before = step.before;
    redo_.push_back(std::move(step));
    return {result, before};
}

std::pair<QString, EditHistory::Selection> EditHistory::redo(const QString& text) {
    Step step = std::move(redo_.back());
    redo_.pop_back();
    QString result = text;
    for (const Change& change : step.changes) {
        result = replaced(result, change.at, change.removed.size(), change.inserted);
    }
    const Selection after = step.after;
    undo_.push_back(std::move(step));
    return {result, after};
}

qsizetype EditHistory::kept(const Step& step) {
    qsizetype characters = 0;
    for (const Change& change : step.changes) {
        characters += change.removed.size() + change.inserted.size();
    }
    return characters;
}

void EditHistory::push(Step step) {
    for (const Step& undone : redo_) {
        kept_ -= kept(undone);
    }
    redo_.clear();
    kept_ += kept(step);
    undo_.push_back(std::move(step));
    dropOldest();
}

void EditHistory::dropOldest() {
    auto first = undo_.begin();
    while (kept_ > kMostKept && undo_.end() - first > 1) {
        kept_ -= kept(*first);
        ++first;
    }
    undo_.erase(undo_.begin(), first);
}

} // namespace zintrova
