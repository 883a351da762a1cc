#pragma once

#include <mutex>
#include <vector>

#include "core/clock.h"

namespace quillmar::test {

// A FakeClock that also keeps each wait, in order.
class RecordingClock : public FakeClock {
  public:
    void sleep_for(Duration duration) override {
        std::lock_guard lock(_mutex);
        FakeClock::sleep_for(duration);
        _waits.push_back(duration);
    }
    std::vector<Duration> waits() const {
        std::lock_guard lock(_mutex);
        return _waits;
    }

  private:
    mutable std::mutex _mutex;
    std::vector<Duration> _waits;
};

}  // namespace quillmar::test
