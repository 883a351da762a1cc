#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace quillmar::ui {

// How a window first opens on a screen: the wished size, or the screen's free area (taskbar
// and the window's frame taken off) where that is smaller, centred in that area. `minimum` is
// what the window never shrinks below, except on a screen smaller than it: there the window
// keeps to the screen and its content scrolls.
struct WindowFit {
    QRect geometry;
    QSize minimum;
};

WindowFit fit_window(const QRect& available, const QMargins& frame, QSize wished, QSize minimum);

}  // namespace quillmar::ui
