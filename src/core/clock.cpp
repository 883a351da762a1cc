#include "core/clock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quillmar {

namespace {

class SteadyClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
    bool wait_for(Duration duration, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, stop, duration, [] { return false; });
    }
};

}  // namespace

Clock& system_clock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace quillmar
