#pragma once

#include <QProgressBar>
#include <functional>

class QTimer;

namespace zintrova {

/// A progress bar that draws each value as it comes but tells assistive tools a new value only
/// as it crosses a tenth of its range, or when half a second has passed since the last one: a
/// screen reader reads out every value it is told, one after another, and a proof reports its
/// progress some fifty times a second.
class PacedProgressBar : public QProgressBar {
    Q_OBJECT

  public:
    /// Milliseconds from any fixed start; tests pass a clock of their own.
    using Clock = std::function<qint64()>;
    /// The longest a value drawn waits before it is told.
    static constexpr qint64 kToldEveryMs = 500;

    explicit PacedProgressBar(QWidget* parent = nullptr, Clock clock = {});

    /// Goes back to the minimum, drawn and told at once.
    void restart();
    /// Draws value at once. value() follows it, now or within kToldEveryMs, and only value()'s
    /// changes reach assistive tools.
    void advanceTo(int value);
    /// What the bar draws, which may be ahead of value().
    int drawnValue() const { return drawn_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void tell();
    int tenth(int value) const;

    Clock clock_;
    QTimer* held_ = nullptr;
    int drawn_ = 0;
    qint64 toldAt_ = 0;
    bool telling_ = false;
};

} // namespace zintrova
