#pragma once

#include <QWidget>

namespace quillmar::ui {

// Shows a hidden or minimised window again and brings it to the front, keeping it maximised or
// full screen if it was.
void bring_to_front(QWidget& window);

}  // namespace quillmar::ui
