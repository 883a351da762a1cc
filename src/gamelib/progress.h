#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace quillmar::gamelib {

// How an installation reports: a status text per step, and a value that climbs to a maximum
// (bytes while downloading, steps while Forge's processors run). Any may be left empty.
struct ProgressCallbacks {
    std::function<void(const std::string& text)> status;
    std::function<void(std::int64_t value)> value;
    std::function<void(std::int64_t maximum)> maximum;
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
    void value(std::int64_t value) {
        std::lock_guard lock(_mutex);
        if (_callbacks.value)
            _callbacks.value(value);
    }
    void maximum(std::int64_t maximum) {
        std::lock_guard lock(_mutex);
        if (_callbacks.maximum)
            _callbacks.maximum(maximum);
    }

  private:
    const ProgressCallbacks& _callbacks;
    std::mutex _mutex;
};

// Sizes in the status texts: "3,4 МБ".
std::string megabytes_text(std::uint64_t bytes);
// "1 файл", "3 файла", "12 файлов".
std::string files_text(std::uint64_t count);

}  // namespace quillmar::gamelib
