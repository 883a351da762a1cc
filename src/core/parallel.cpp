#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/user_error.h"

namespace quillmar {

void throw_if_stopped(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw UserError(RUN_ABANDONED, ErrorKind::refused);
}

std::vector<JobFailure> run_parallel(std::size_t count, int workers,
                                     const std::function<void(std::size_t, std::stop_token)>& job,
                                     FailurePolicy policy, std::stop_token stop) {
    std::stop_source run;
    std::stop_callback forward(stop, [&run] { run.request_stop(); });
    std::atomic<std::size_t> next{0};
    std::mutex failures_mutex;
    std::vector<JobFailure> failures;

    auto work = [&] {
        while (!run.stop_requested()) {
            const std::size_t index = next++;
            if (index >= count)
                return;
            try {
                job(index, run.get_token());
            } catch (...) {
                std::lock_guard lock(failures_mutex);
                failures.push_back({index, std::current_exception()});
                if (policy == FailurePolicy::stop_all)
                    run.request_stop();
            }
        }
    };

    const std::size_t wanted = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(workers, 1)));
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer hands, same work
        }
    }
    work();
    helpers.clear();  // joins
    // Jobs left undone by an outside stop must not pass for done.
    if (failures.empty() && next.load() < count)
        failures.push_back({next.load(), std::make_exception_ptr(UserError(RUN_ABANDONED))});
    return failures;
}

void run_all_or_throw(std::size_t count, int workers,
                      const std::function<void(std::size_t, std::stop_token)>& job, std::stop_token stop) {
    auto failures = run_parallel(count, workers, job, FailurePolicy::stop_all, stop);
    if (!failures.empty())
        std::rethrow_exception(failures.front().error);
}

void run_in_slices(std::size_t count, int workers, std::size_t min_slice,
                   const std::function<void(std::size_t begin, std::size_t end)>& job) {
    const std::size_t slices = std::clamp<std::size_t>(count / std::max<std::size_t>(min_slice, 1), 1,
                                                       static_cast<std::size_t>(std::max(workers, 1)));
    auto failures = run_parallel(
        slices, static_cast<int>(slices),
        [&](std::size_t slice, const std::stop_token&) {
            job(count * slice / slices, count * (slice + 1) / slices);
        },
        FailurePolicy::finish_all);
    if (failures.empty())
        return;
    std::rethrow_exception(
        std::min_element(failures.begin(), failures.end(), [](const auto& a, const auto& b) {
            return a.index < b.index;
        })->error);
}

}  // namespace quillmar
