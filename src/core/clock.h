#pragma once

#include <chrono>
#include <mutex>
#include <stop_token>
#include <vector>

namespace quillmar {

// Time as the logic sees it, so that waits, time-outs and cache ages can be tested
// without waiting.
class Clock {
  public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual void sleep_for(Duration duration) = 0;
    // A wait that ends early once `stop` is requested; false when it did. A clock whose
    // waits take no real time needs nothing more than the plain wait.
    virtual bool wait_for(Duration duration, std::stop_token stop) {
        if (stop.stop_requested())
            return false;
        sleep_for(duration);
        return !stop.stop_requested();
    }
};

// The real steady clock; shared, stateless.
Clock& system_clock();

// For tests: sleeping advances the time at once and is recorded. Safe to share between threads.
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
        _sleeps.push_back(duration);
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
        return static_cast<int>(_sleeps.size());
    }
    std::vector<Duration> sleep_log() const {
        std::lock_guard lock(_mutex);
        return _sleeps;
    }

private:
    mutable std::mutex _mutex;
    TimePoint _now{};
    Duration _slept{};
    std::vector<Duration> _sleeps;
};

}  // namespace quillmar
