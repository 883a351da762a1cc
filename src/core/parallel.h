#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <vector>

namespace quillmar {

enum class FailurePolicy {
    stop_all,    // the first failure stops the hand-out and asks running jobs to stop
    finish_all,  // every job runs whatever the others did
};

inline constexpr const char* RUN_ABANDONED = "Операция прервана.";

// Work between its own steps ends this way once a stop is asked for: UserError(RUN_ABANDONED),
// kind refused. The caller who asked knows what to tell the player.
void throw_if_stopped(const std::stop_token& stop);

struct JobFailure {
    std::size_t index;
    std::exception_ptr error;
};

// A batch run to its end: job(0) … job(count - 1) on up to `workers` threads of its own, the
// calling thread among them, and back once all are done (work handed off without waiting for it
// goes to WorkerPool instead). A job's exception, whatever its type,
// is caught and returned (in the order the jobs failed); nothing reaches std::terminate. The
// token a job gets is stopped by `stop` and, under stop_all, by the first failure; jobs an
// outside stop left undone count as a failure (RUN_ABANDONED). Should the
// system refuse a thread, the threads that did start share the work.
std::vector<JobFailure> run_parallel(std::size_t count, int workers,
                                     const std::function<void(std::size_t index, std::stop_token stop)>& job,
                                     FailurePolicy policy, std::stop_token stop = {});

// job(begin, end) over [0, count) in up to `workers` slices at once, the calling thread among
// them, each of `min_slice` items at least (fewer don't repay a thread). Once all have ended, the
// failure of the earliest slice is rethrown: the one a loop over the whole would have met first,
// when a slice ends at its failure.
void run_in_slices(std::size_t count, int workers, std::size_t min_slice,
                   const std::function<void(std::size_t begin, std::size_t end)>& job);

// run_parallel under stop_all that rethrows the first failure.
void run_all_or_throw(std::size_t count, int workers,
                      const std::function<void(std::size_t index, std::stop_token stop)>& job,
                      std::stop_token stop = {});

}  // namespace quillmar
