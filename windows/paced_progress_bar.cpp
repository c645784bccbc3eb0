/*
 * Draws a progress bar at its newest value at once, but passes that value to QProgressBar, and so
 * to valueChanged, less often. advanceTo moves the drawn value, then either calls tell directly or
 * leaves it to a one-shot timer.
 */
#include "windows/paced_progress_bar.hpp"

#include <QElapsedTimer>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>

namespace zintrova {

namespace {

PacedProgressBar::Clock steadyClock() {
    QElapsedTimer started;
    started.start();
    return [started] { return started.elapsed(); };
}

} // namespace

PacedProgressBar::PacedProgressBar(QWidget* parent, Clock clock)
    : QProgressBar(parent), clock_(clock ? std::move(clock) : steadyClock()),
      held_(new QTimer(this)), drawn_(value()), toldAt_(clock_()) {
    held_->setSingleShot(true);
    connect(held_, &QTimer::timeout, this, &PacedProgressBar::tell);
    // A value set from outside, or moved by a new range, is drawn as it is told.
    connect(this, &QProgressBar::valueChanged, this, [this](int told) {
        if (!telling_) {
            held_->stop();
            drawn_ = told;
        }
    });
}

void PacedProgressBar::restart() {
    held_->stop();
    // Set directly because setValue emits nothing when the told value is already the minimum, even
    // if the drawn one has moved on.
    drawn_ = minimum();
    toldAt_ = clock_();
    setValue(minimum());
    update();
}

void PacedProgressBar::advanceTo(int value) {
    value = std::clamp(value, minimum(), maximum());
    if (value == drawn_) {
        return;
    }
    drawn_ = value;
    update();
    const qint64 sinceTold = clock_() - toldAt_;
    if (tenth(value) != tenth(this->value()) || sinceTold >= kToldEveryMs) {
        tell();
    } else if (!held_->isActive()) {
        // Waits only for the rest of the interval. A running timer is not restarted, so frequent
        // advances cannot postpone it, and tell reads the latest drawn_.
        held_->start(static_cast<int>(kToldEveryMs - sinceTold));
    }
}

void PacedProgressBar::tell() {
    held_->stop();
    toldAt_ = clock_();
    telling_ = true;
    setValue(drawn_);
    telling_ = false;
}

int PacedProgressBar::tenth(int value) const {
    // Widened to 64 bits so that extreme ranges cannot overflow. With 0 to 200, 59 gives 590 / 200
    // = 2; an empty range gives 0.
    const qint64 range = qint64(maximum()) - minimum();
    return range > 0 ? static_cast<int>((qint64(value) - minimum()) * 10 / range) : 0;
}

void PacedProgressBar::paintEvent(QPaintEvent*) {
    // As QProgressBar draws itself, but at the value drawn rather than the value told.
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.progress = drawn_;
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

} // namespace zintrova
