#pragma once

#include <QRect>
#include <QSize>

class QWidget;

/// Places a top-level window so that its outer rectangle, frame included, is `outer` as far as
/// the platform tells the frame's size, and places it again once a window manager reports its
/// frame. Unframed, the client area never shrinks below `minimumClient`; a frame always comes
/// out of the client area. The window cannot be resized afterwards.
void placeWindow(QWidget* window, const QRect& outer, const QSize& minimumClient);
