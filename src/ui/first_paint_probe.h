#pragma once

#include <string>

#include "ui/after_first_paint.h"

class QWidget;

namespace quillmar::ui {

// Tells a benchmark when a window first reached the screen: once the first paint of the window (or of a
// widget in it) has been handed to the window system, writes the steady clock's reading in nanoseconds (the
// clock another process on the machine reads too) and a newline to a file. Switched on only by
// QUILLMAR_FIRST_PAINT (the file); otherwise nothing is installed and nothing costs.
class FirstPaintProbe : public AfterFirstPaint {
  public:
    FirstPaintProbe(QWidget& window, std::string path);

    // A probe on the window when the variable is set, else nothing.
    static FirstPaintProbe* install_from_environment(QWidget& window);
};

}  // namespace quillmar::ui
