#pragma once

#include <QFont>
#include <QRect>

class QLabel;
class QWidget;

/// A rectangle in twips (1/1440 inch), the unit the windows were designed in.
struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

/// 15 twips make a pixel at 96 dpi; other logical resolutions scale the result.
int twipsToPixels(int twips, qreal logicalDpi);
QRect twipsToPixels(const TwipsRect& rect, qreal logicalDpi);

/// The logical resolution of the screen the widget is on (or of the primary screen).
qreal logicalDpi(const QWidget* widget);

/// "MS Sans Serif" at the given size where the system has it, otherwise the system's sans-serif
/// face at the same size.
QFont legacyFont(qreal points, bool bold = false, bool italic = false);

/// Whether the label's text, wrapped as the label wraps it, fits inside the label in `font`.
bool textFits(const QLabel* label, const QFont& font);

/// Makes the label's font smaller, but not below `minimumPoints`, until its text fits inside the
/// label. The labels were designed for a narrow face; a wider one would cut names off.
void shrinkToFit(QLabel* label, qreal minimumPoints);
