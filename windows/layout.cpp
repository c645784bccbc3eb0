#include "windows/layout.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

constexpr qreal kShrinkStep = 0.25;

} // namespace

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

QFont legacyFont(qreal points, bool bold, bool italic) {
    QFont font;
    // Where "MS Sans Serif" is missing, faces of Arial's narrow metrics come closest to it; failing
    // those too, the hint picks the system's sans-serif face.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

bool textFits(const QLabel* label, const QFont& font) {
    const QRectF box(QPointF(0, 0), QSizeF(label->size()));
    const int flags =
        static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRectF needed = QFontMetricsF(font).boundingRect(box, flags, label->text());
    return needed.width() <= box.width() && needed.height() <= box.height();
}

void shrinkToFit(QLabel* label, qreal minimumPoints) {
    QFont font = label->font();
    while (!textFits(label, font) && font.pointSizeF() - kShrinkStep >= minimumPoints) {
        font.setPointSizeF(font.pointSizeF() - kShrinkStep);
    }
    label->setFont(font);
}
