/*
 * Spreads numbered jobs over threads that draw from one shared atomic counter, with the first
 * exception kept under a mutex until every thread has been joined. The caller blocks until then,
 * which is why the workers can capture its local variables by reference.
 */
#include "gamelib/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmar::gamelib {

void run_parallel(std::size_t count, int workers, const std::function<void(std::size_t)>& job,
                  const std::function<void()>& on_first_failure) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr first_failure;
    std::mutex failure_mutex;

    auto work = [&] {
        while (!failed) {
            // The atomic increment gives each index to one worker. The counter may run past count,
            // once per worker at the end.
            const std::size_t index = next++;
            if (index >= count)
                return;
            try {
                job(index);
            } catch (...) {
                std::lock_guard lock(failure_mutex);
                // Later exceptions are dropped. The callback runs on the failing worker's thread
                // with the mutex held, so another failing job waits for it to return.
                if (!first_failure) {
                    first_failure = std::current_exception();
                    failed = true;
                    if (on_first_failure)
                        on_first_failure();
                }
            }
        }
    };

    // Zero or negative workers count as one, and 3 jobs with 8 workers start 3 threads. With one
    // or none, the work runs on the caller's own thread.
    const std::size_t threads = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(workers, 1)));
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (std::size_t i = 0; i < threads; ++i)
            pool.emplace_back(work);
        for (auto& thread : pool)
            thread.join();
    }
    if (first_failure)
        std::rethrow_exception(first_failure);
}

}  // namespace quillmar::gamelib
