#include "windows/outer_placement.hpp"

#include <QEvent>
#include <QWidget>

namespace zintrova {

namespace {

QSize frameExtra(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {frame.width() - client.width(), frame.height() - client.height()};
}

} // namespace

OuterPlacement::OuterPlacement(QWidget* window, Design design)
    : QObject(window), window_(window), design_(std::move(design)) {
    setObjectName(QStringLiteral("outerPlacement"));
    window->installEventFilter(this);
    placeAsDesigned();
}

bool OuterPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Show:
        if (!placedWhenShown_) {
            placedWhenShown_ = true;
            placeAsDesigned();
        } else {
            followFrame();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::Expose:
        followFrame();
        break;
    case QEvent::Close:
        // The window answers the close first, so that it may refuse it or end what it is doing;
        // only an accepted close is told. The window has had the event, so it goes no further.
        static_cast<QObject*>(window_)->event(event);
        if (event->isAccepted()) {
            emit closing();
        }
        return true;
    default:
        break;
    }
    return false;
}

void OuterPlacement::placeAsDesigned() {
    placed_ = design_();
    place(frameExtra(window_));
}

void OuterPlacement::followFrame() {
    if (frameExtra(window_) != placedWithFrame_) {
        place(frameExtra(window_));
    }
}

void OuterPlacement::place(const QSize& frame) {
    placedWithFrame_ = frame;
    // A window manager's frame comes out of the client area, as on the classic desktop, even
    // where that cuts the lowest control short (the credits window's OK loses a few pixels of
    // its bottom edge); the designed outer size is what the user sees and arranges.
    const QSize client = placed_.outer.size() - frame;
    window_->setFixedSize(frame.isNull() ? client.expandedTo(placed_.minimumClient) : client);
    window_->move(placed_.outer.topLeft());
}

} // namespace zintrova
