#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/progress.h"

namespace quillmar::gamelib {

// How an installation reports: a status text per step, without figures, and where the step
// stands in its own unit (bytes while downloading, steps while Forge's processors run). Either
// may be left empty.
struct ProgressCallbacks {
    std::function<void(const std::string& text)> status;
    std::function<void(const StepProgress& step)> progress;
};

// Calls the callbacks one at a time, whichever thread reports, so texts arrive in order.
class Reporter {
  public:
    explicit Reporter(const ProgressCallbacks& callbacks) : _callbacks(callbacks) {}

    void status(const std::string& text) {
        std::lock_guard lock(_mutex);
        if (_callbacks.status)
            _callbacks.status(text);
    }
    void progress(const StepProgress& step) {
        std::lock_guard lock(_mutex);
        if (_callbacks.progress)
            _callbacks.progress(step);
    }

  private:
    const ProgressCallbacks& _callbacks;
    std::mutex _mutex;
};

}  // namespace quillmar::gamelib
