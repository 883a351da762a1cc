#include "ui/last_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace quillmar::ui {

namespace {

// Paints closer together than this belong to one change of the screen.
constexpr int QUIET_MS = 250;

}  // namespace

LastPaintProbe::LastPaintProbe(QWidget& window, std::string path)
    : QObject(&window), _window(&window), _path(std::move(path)) {
    _quiet.setSingleShot(true);
    _quiet.setInterval(QUIET_MS);
    connect(&_quiet, &QTimer::timeout, this, [this] { std::ofstream(_path) << _last_ns << "\n"; });
    qApp->installEventFilter(this);
}

bool LastPaintProbe::eventFilter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::Paint || !receiver->isWidgetType() ||
        static_cast<QWidget*>(receiver)->window() != _window)
        return false;
    // The paint event comes before the picture is drawn and flushed; a queued call runs after both.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            _last_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
            _quiet.start();
        },
        Qt::QueuedConnection);
    return false;
}

LastPaintProbe* LastPaintProbe::install_from_environment(QWidget& window) {
    const char* target = std::getenv("QUILLMAR_LAST_PAINT");
    if (!target || !*target)
        return nullptr;
    return new LastPaintProbe(window, target);
}

}  // namespace quillmar::ui
