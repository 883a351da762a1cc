/*
 * Plays a slow line by sleeping: before_answer waits once per request, and carry books its bytes
 * on a timeline that the threads share, so parallel bodies split the rate.
 */
#include "devserver/link.h"

#include <algorithm>

namespace quillmar::devserver {

void Link::before_answer() {
    if (_options.per_request.count() > 0)
        _faults.wait(_options.per_request);
}

void Link::carry(std::size_t bytes) {
    _carried += bytes;
    if (_options.bytes_per_second <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point done;
    {
        const std::lock_guard lock(_mutex);
        // At 1000 bytes per second, two 500-byte calls made together finish after 0.5 and 1
        // second.
        const auto start = std::max(now, _free_from);
        done = start +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(static_cast<double>(bytes) / _options.bytes_per_second));
        _free_from = done;
    }
    if (done > now)
        _faults.wait(std::chrono::ceil<std::chrono::milliseconds>(done - now));
}

}  // namespace quillmar::devserver
