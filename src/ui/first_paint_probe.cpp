#include "ui/first_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace quillmar::ui {

FirstPaintProbe::FirstPaintProbe(QWidget& window, std::string path)
    : QObject(&window), _window(&window), _path(std::move(path)) {
    // On the application: children that cover the whole window may take its first paint.
    qApp->installEventFilter(this);
}

FirstPaintProbe* FirstPaintProbe::install_from_environment(QWidget& window) {
    const char* target = std::getenv("QUILLMAR_FIRST_PAINT");
    if (!target || !*target)
        return nullptr;
    return new FirstPaintProbe(window, target);
}

bool FirstPaintProbe::eventFilter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::Paint || !receiver->isWidgetType() ||
        static_cast<QWidget*>(receiver)->window() != _window)
        return false;
    qApp->removeEventFilter(this);
    // The paint event comes before the picture is drawn and flushed; a queued call runs after both.
    QMetaObject::invokeMethod(
        this, [this] { write_stamp(); }, Qt::QueuedConnection);
    return false;
}

void FirstPaintProbe::write_stamp() const {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::ofstream(_path) << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << "\n";
}

}  // namespace quillmar::ui
