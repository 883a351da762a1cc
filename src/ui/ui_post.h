#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace quillmar {

// Hands work from any thread to the UI loop. Workers keep a copy; once the window is gone
// (close()) every later post is dropped, and a post already queued is dropped by Qt together
// with its target.
class UiPost {
  public:
    explicit UiPost(QObject* target) : _state(std::make_shared<State>()) { _state->target = target; }

    void operator()(std::function<void()> action) const {
        std::lock_guard lock(_state->mutex);
        if (!_state->target)
            return;
        QMetaObject::invokeMethod(_state->target, std::move(action), Qt::QueuedConnection);
    }

    void close() const {
        std::lock_guard lock(_state->mutex);
        _state->target = nullptr;
    }

  private:
    struct State {
        std::mutex mutex;
        QObject* target = nullptr;
    };
    std::shared_ptr<State> _state;
};

}  // namespace quillmar
