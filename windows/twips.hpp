#pragma once

#include <QRect>

class QWidget;

namespace zintrova {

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

} // namespace zintrova
