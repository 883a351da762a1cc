#pragma once

#include <chrono>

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
};

// The real steady clock; shared, stateless.
Clock& system_clock();

// For tests: sleeping advances the time at once and is recorded.
class FakeClock : public Clock {
  public:
    TimePoint now() const override { return _now; }
    void sleep_for(Duration duration) override {
        _now += duration;
        _slept += duration;
        ++_sleeps;
    }
    void advance(Duration duration) { _now += duration; }
    Duration slept() const { return _slept; }
    int sleeps() const { return _sleeps; }

  private:
    TimePoint _now{};
    Duration _slept{};
    int _sleeps = 0;
};

}  // namespace quillmar
