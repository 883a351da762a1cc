#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace quillmar {

// One play request as its owner sees it: a stop to ask for, and an end to wait for. The owner
// may go away while the worker still runs; both hold it.
class PlayRun {
  public:
    std::stop_token token() const { return _stop.get_token(); }
    // The owner goes: the run stops, and keeps what it could resume from.
    void request_stop() { _stop.request_stop(); }
    // The player cancels: the run stops and leaves nothing of itself behind.
    void cancel() {
        _cancelled = true;
        _stop.request_stop();
    }
    bool cancelled() const { return _cancelled; }

    // The worker's last word.
    void finished() {
        {
            const std::lock_guard lock(_mutex);
            _finished = true;
        }
        _ended.notify_all();
    }

    // True once the worker has finished, within `limit` at most.
    bool wait_finished(std::chrono::milliseconds limit) {
        std::unique_lock lock(_mutex);
        return _ended.wait_for(lock, limit, [this] { return _finished; });
    }

  private:
    std::stop_source _stop;
    std::atomic<bool> _cancelled{false};
    std::mutex _mutex;
    std::condition_variable _ended;
    bool _finished = false;
};

}  // namespace quillmar
