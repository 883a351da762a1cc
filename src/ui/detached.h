#pragma once

#include <functional>

#include "core/worker_pool.h"

namespace quillmar::ui {

// Starts `job` on a thread of its own that never keeps the process alive. Whatever it throws
// (or a thread the system refuses) is written to the error stream with `what` and ends in
// `fallback`, which runs on that thread (or here, when no thread could start) and should only
// post: a screen's worker must never take the launcher down.
void run_detached(const char* what, std::function<void()> job, std::function<void()> fallback = {});

// The same on `pool` (pictures, banners, avatars, covers): the job waits its turn there.
void run_pooled(const WorkerPool& pool, const char* what, std::function<void()> job,
                std::function<void()> fallback = {});

}  // namespace quillmar::ui
