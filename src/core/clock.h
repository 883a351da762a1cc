#pragma once

#include <chrono>
#include <stop_token>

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

}  // namespace quillmar
