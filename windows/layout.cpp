#include "windows/layout.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

constexpr qreal kShrinkStep = 0.25;

QSize frameExtra(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {frame.width() - client.width(), frame.height() - client.height()};
}

/// Keeps a placed window's outer size the designed one. A window manager frames a window only
/// after it is shown, and tells the frame's size later still; until then the frame counts as
/// nothing. Each time the frame's size changes, the window is placed again.
class OuterPlacement : public QObject {
    Q_OBJECT

  public:
    OuterPlacement(QWidget* window, const QRect& outer, const QSize& minimumClient)
        : QObject(window), window_(window), outer_(outer), minimumClient_(minimumClient) {
        setObjectName(QStringLiteral("outerPlacement"));
        window->installEventFilter(this);
    }

    void setDesign(const QRect& outer, const QSize& minimumClient) {
        outer_ = outer;
        minimumClient_ = minimumClient;
        place(frameExtra(window_));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::WindowActivate:
            case QEvent::Expose:
                if (frameExtra(window_) != placedWithFrame_) {
                    place(frameExtra(window_));
                }
                break;
            default:
                break;
            }
        }
        return false;
    }

  private:
    void place(const QSize& frame) {
        placedWithFrame_ = frame;
        // A window manager's frame comes out of the client area, as on the classic desktop, even
        // where that cuts the lowest control short (the credits window's OK loses a few pixels
        // of its bottom edge); the designed outer size is what the user sees and arranges.
        const QSize client = outer_.size() - frame;
        window_->setFixedSize(frame.isNull() ? client.expandedTo(minimumClient_) : client);
        window_->move(outer_.topLeft());
    }

    QWidget* window_;
    QRect outer_;
    QSize minimumClient_;
    QSize placedWithFrame_;
};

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

void placeWindow(QWidget* window, const QRect& outer, const QSize& minimumClient) {
    auto* placement = window->findChild<OuterPlacement*>(QStringLiteral("outerPlacement"),
                                                         Qt::FindDirectChildrenOnly);
    if (!placement) {
        placement = new OuterPlacement(window, outer, minimumClient);
    }
    placement->setDesign(outer, minimumClient);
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

#include "layout.moc"
