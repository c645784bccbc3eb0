#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace zintrova {

/// Where a top-level window is designed to stand: its outer rectangle, frame included, and the
/// smallest client area that holds its controls.
struct OuterDesign {
    QRect outer;
    QSize minimumClient;
};

/// Keeps a top-level window at its designed outer rectangle, frame included, as far as the
/// platform tells the frame's size. A window manager frames a window only after it is shown, and
/// tells the frame's size later still; until then the frame counts as nothing, and each time the
/// frame's size changes the window is placed again. Unframed, the client area never shrinks below
/// the design's minimum; a frame always comes out of the client area. The window cannot be
/// resized afterwards.
///
/// As it lives as long as the window and watches what happens to it, it also tells when the
/// window goes.
class OuterPlacement : public QObject {
    Q_OBJECT

  public:
    using Design = std::function<OuterDesign()>;

    /// Places the window as `design` gives it now, and again, asking `design` afresh, when the
    /// window is first shown: some platforms tell the frame's size only once the window exists
    /// on screen.
    OuterPlacement(QWidget* window, Design design);

  signals:
    /// The window accepted a close and is about to go; its own answer to the close is complete.
    void closing();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    /// Asks the design where the window goes, and places it there.
    void placeAsDesigned();
    /// Places the window again if its frame is no longer the one it was placed with.
    void followFrame();
    void place(const QSize& frame);

    QWidget* window_;
    Design design_;
    OuterDesign placed_;
    QSize placedWithFrame_;
    bool placedWhenShown_ = false;
};

} // namespace zintrova
