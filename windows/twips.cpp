#include "windows/twips.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace zintrova {

int twipsToPixels(int twips, qreal logicalDpi) {
    return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

QRect twipsToPixels(const TwipsRect& rect, qreal logicalDpi) {
    return {twipsToPixels(rect.left, logicalDpi), twipsToPixels(rect.top, logicalDpi),
            twipsToPixels(rect.width, logicalDpi), twipsToPixels(rect.height, logicalDpi)};
}

qreal logicalDpi(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

} // namespace zintrova
