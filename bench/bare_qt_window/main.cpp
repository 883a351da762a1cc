// The baselines of cold_start: an empty Qt Widgets window of the launcher's size, and with
// --label the same window holding one line of text in the launcher's body font (text alone costs
// a window several times its instructions), each with the same paint probes and nothing else.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

#include "core/constants.h"
#include "ui/first_paint_probe.h"
#include "ui/last_paint_probe.h"
#include "ui/widget_kit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(quillmar::WINDOW_WIDTH, quillmar::WINDOW_HEIGHT);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel("Вход в Quillmar", &window);
        label->setFont(quillmar::ui::body_font(10));
        layout->addWidget(label);
    }
    quillmar::ui::FirstPaintProbe::install_from_environment(window);
    quillmar::ui::LastPaintProbe::install_from_environment(window);
    window.show();
    return QApplication::exec();
}
