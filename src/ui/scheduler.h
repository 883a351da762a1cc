#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace quillmar {

// Delayed work on the UI loop. Tests scale the delays down so that a 12-second watchdog or a
// 4-second toast hold runs in milliseconds without changing the order of events.
class Scheduler {
  public:
    using Handle = QPointer<QTimer>;

    explicit Scheduler(double scale = 1.0) : _scale(scale) {}

    // Runs `action` once after `ms` on the UI loop, unless `context` is gone by then.
    Handle after(int ms, QObject* context, std::function<void()> action) const;
    static void cancel(Handle& handle);

    double scale() const { return _scale; }
    void set_scale(double scale) { _scale = scale; }

  private:
    double _scale;
};

}  // namespace quillmar
