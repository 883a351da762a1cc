#include "core/clock.h"

#include <thread>

namespace quillmar {

namespace {

class SteadyClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& system_clock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace quillmar
