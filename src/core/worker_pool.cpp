#include "core/worker_pool.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillmar {

struct WorkerPool::State {
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    int limit = 1;
    int running = 0;
    std::function<void()> when_idle;
};

WorkerPool::WorkerPool(int workers, std::function<void()> when_idle) : _state(std::make_shared<State>()) {
    _state->limit = std::max(workers, 1);
    _state->when_idle = std::move(when_idle);
}

bool WorkerPool::post(std::function<void()> job) const {
    std::lock_guard lock(_state->mutex);
    _state->queue.push_back(std::move(job));
    if (_state->running >= _state->limit)
        return true;
    try {
        std::thread([state = _state] { drain(state); }).detach();
        ++_state->running;
    } catch (const std::system_error&) {
        if (_state->running == 0) {
            _state->queue.pop_back();
            return false;
        }
    }
    return true;
}

std::size_t WorkerPool::queued() const {
    std::lock_guard lock(_state->mutex);
    return _state->queue.size();
}

int WorkerPool::running() const {
    std::lock_guard lock(_state->mutex);
    return _state->running;
}

void WorkerPool::drain(const std::shared_ptr<State>& state) {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(state->mutex);
            if (state->queue.empty()) {
                const bool last = --state->running == 0;
                lock.unlock();
                if (last && state->when_idle)
                    state->when_idle();
                return;
            }
            job = std::move(state->queue.front());
            state->queue.pop_front();
        }
        try {
            job();
        } catch (...) {
            // The job's owner hears of its failure from the job itself; the queue goes on.
        }
    }
}

}  // namespace quillmar
