#pragma once

#include <QFont>

class QLabel;

namespace zintrova {

/// "MS Sans Serif" at the given size where the system has it, otherwise the system's sans-serif
/// face at the same size.
QFont legacyFont(qreal points, bool bold = false, bool italic = false);

/// Whether the label's text, wrapped as the label wraps it, fits inside the label in `font`.
bool textFits(const QLabel* label, const QFont& font);

/// Makes the label's font smaller, but not below `minimumPoints`, until its text fits inside the
/// label. The labels were designed for a narrow face; a wider one would cut names off.
void shrinkToFit(QLabel* label, qreal minimumPoints);

} // namespace zintrova
