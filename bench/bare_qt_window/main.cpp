// The baseline of cold_start: an empty Qt Widgets window of the launcher's size, with the same
// first-paint probe and nothing else.
#include <QApplication>
#include <QWidget>

#include "core/constants.h"
#include "ui/first_paint_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(quillmar::WINDOW_WIDTH, quillmar::WINDOW_HEIGHT);
    quillmar::ui::FirstPaintProbe::install_from_environment(window);
    window.show();
    return QApplication::exec();
}
