#pragma once

#include <chrono>
#include <mutex>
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
};

// The real steady clock; shared, stateless.
Clock& system_clock();

}  // namespace quillmar
