#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "devserver/fault_script.h"

namespace quillmar::devserver {

// What lies between the stand-in and its client when a benchmark plays a distant server: every
// answer waits `per_request` before it starts, and all bodies share one line of
// `bytes_per_second`. Zero: loopback as it is.
struct LinkOptions {
    double bytes_per_second = 0;
    std::chrono::milliseconds per_request{0};
};

// The line itself, shared by the server's threads. Waits end early once the server stops.
class Link {
  public:
    explicit Link(FaultScript& faults, LinkOptions options = {}) : _faults(faults), _options(options) {}

    bool shaped() const { return _options.bytes_per_second > 0 || _options.per_request.count() > 0; }
    void before_answer();
    // Returns once the line has carried `bytes` more, after everything sent before them.
    void carry(std::size_t bytes);
    // Everything the line has carried so far.
    std::uint64_t carried() const { return _carried.load(); }

  private:
    FaultScript& _faults;
    const LinkOptions _options;
    std::mutex _mutex;
    std::chrono::steady_clock::time_point _free_from{};
    std::atomic<std::uint64_t> _carried{0};
};

}  // namespace quillmar::devserver
