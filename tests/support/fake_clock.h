#pragma once

#include <mutex>
#include <vector>

#include "core/clock.h"

namespace quillmar::test {

// Sleeping advances the time at once and is recorded, so waits, time-outs and cache ages are
// tested without waiting. Safe to share between threads.
class FakeClock : public Clock {
  public:
    TimePoint now() const override {
        std::lock_guard lock(_mutex);
        return _now;
    }
    void sleep_for(Duration duration) override {
        std::lock_guard lock(_mutex);
        _now += duration;
        _slept += duration;
        _waits.push_back(duration);
    }
    void advance(Duration duration) {
        std::lock_guard lock(_mutex);
        _now += duration;
    }
    Duration slept() const {
        std::lock_guard lock(_mutex);
        return _slept;
    }
    int sleeps() const {
        std::lock_guard lock(_mutex);
        return static_cast<int>(_waits.size());
    }
    // Each sleep, in order.
    std::vector<Duration> waits() const {
        std::lock_guard lock(_mutex);
        return _waits;
    }

  private:
    mutable std::mutex _mutex;
    TimePoint _now{};
    Duration _slept{};
    std::vector<Duration> _waits;
};

}  // namespace quillmar::test
