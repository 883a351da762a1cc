#pragma once

#include <cstddef>
#include <functional>

namespace quillmar::gamelib {

// Runs job(0) … job(count - 1) on up to `workers` threads. The first exception stops the
// hand-out of further jobs (running ones finish) and is rethrown once all threads are done;
// `on_first_failure` runs at that moment, so long jobs can be told to give up early.
void run_parallel(std::size_t count, int workers, const std::function<void(std::size_t index)>& job,
                  const std::function<void()>& on_first_failure = {});

}  // namespace quillmar::gamelib
