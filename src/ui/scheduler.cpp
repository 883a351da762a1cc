#include "ui/scheduler.h"

#include <cmath>

namespace quillmar {

Scheduler::Handle Scheduler::after(int ms, QObject* context, std::function<void()> action) const {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start(static_cast<int>(std::lround(ms * _scale)));
    return timer;
}

void Scheduler::cancel(Handle& handle) {
    if (handle) {
        handle->stop();
        handle->deleteLater();
    }
    handle.clear();
}

}  // namespace quillmar
