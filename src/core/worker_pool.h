#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace quillmar {

// Work handed off without waiting for it (pictures, banners, avatars, covers): jobs run in the
// order posted on at most `workers` threads, which start when work comes and leave when none is
// left, so an idle pool holds no thread and never keeps the process from ending. A job must not
// throw; should one do so anyway, the others still run. Copies share one queue.
class WorkerPool {
  public:
    // `when_idle` runs on the last thread to leave, each time the queue has drained: the moment
    // to give back what the jobs freed.
    explicit WorkerPool(int workers, std::function<void()> when_idle = {});

    // False when the job can't run: no thread could be started and none is running to take it.
    bool post(std::function<void()> job) const;

    // Jobs waiting for a thread, and threads running (for tests and benchmarks).
    std::size_t queued() const;
    int running() const;

  private:
    struct State;
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> _state;
};

}  // namespace quillmar
