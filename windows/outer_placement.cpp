#include "windows/outer_placement.hpp"

#include <QEvent>
#include <QWidget>

namespace {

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

void placeWindow(QWidget* window, const QRect& outer, const QSize& minimumClient) {
    auto* placement = window->findChild<OuterPlacement*>(QStringLiteral("outerPlacement"),
                                                         Qt::FindDirectChildrenOnly);
    if (!placement) {
        placement = new OuterPlacement(window, outer, minimumClient);
    }
    placement->setDesign(outer, minimumClient);
}

#include "outer_placement.moc"
