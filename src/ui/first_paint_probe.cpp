#include "ui/first_paint_probe.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace quillmar::ui {

FirstPaintProbe::FirstPaintProbe(QWidget& window, std::string path)
    : AfterFirstPaint(window, [path = std::move(path)] {
          const auto now = std::chrono::steady_clock::now().time_since_epoch();
          std::ofstream(path) << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << "\n";
      }) {}

FirstPaintProbe* FirstPaintProbe::install_from_environment(QWidget& window) {
    const char* target = std::getenv("QUILLMAR_FIRST_PAINT");
    if (!target || !*target)
        return nullptr;
    return new FirstPaintProbe(window, target);
}

}  // namespace quillmar::ui
