#include "windows/fonts.hpp"

#include <QFontMetricsF>
#include <QLabel>

namespace zintrova {

namespace {

constexpr qreal kShrinkStep = 0.25;

} // namespace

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

} // namespace zintrova
