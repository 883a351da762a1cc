#include "ui/window_fit.h"

#include <algorithm>

namespace quillmar::ui {

WindowFit fit_window(const QRect& available, const QMargins& frame, QSize wished, QSize minimum) {
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    const QSize fitted_minimum = minimum.boundedTo(room);
    const QSize size = wished.boundedTo(room).expandedTo(fitted_minimum);
    const QPoint corner(available.x() + frame.left() + (room.width() - size.width()) / 2,
                        available.y() + frame.top() + (room.height() - size.height()) / 2);
    return {QRect(corner, size), fitted_minimum};
}

}  // namespace quillmar::ui
