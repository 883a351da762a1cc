#include "provision/download_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "provision/download_file.h"

namespace quillmar {

namespace {

constexpr std::uint64_t PROGRESS_STEP = 2 * 1024 * 1024;

}  // namespace

ProgressTally::ProgressTally(ProvisionSink& sink, SyncProgress start) : _sink(sink), _state(start) {}

void ProgressTally::bytes(std::size_t count) {
    std::lock_guard lock(_mutex);
    _state.bytes_done += count;
    if (_state.bytes_done - _reported >= PROGRESS_STEP)
        report();
}

void ProgressTally::file_done() {
    std::lock_guard lock(_mutex);
    ++_state.files_done;
    report();
}

void ProgressTally::report_start() {
    std::lock_guard lock(_mutex);
    report();
}

void ProgressTally::report() {
    _reported = _state.bytes_done;
    _sink.progress(_state);
}

std::vector<std::string> download_all(HttpSession& http, Clock& clock,
                                      const std::vector<PendingDownload>& items, ProvisionSink& sink,
                                      int workers) {
    SyncProgress start;
    start.files_total = static_cast<int>(items.size());
    for (const auto& item : items)
        start.bytes_total += item.size;
    ProgressTally tally(sink, start);
    tally.report_start();

    std::atomic<size_t> next{0};
    std::mutex failures_mutex;
    std::vector<std::string> failures;
    const ByteCounter count = [&tally](std::size_t bytes) { tally.bytes(bytes); };
    auto work = [&] {
        for (size_t index = next++; index < items.size(); index = next++) {
            const PendingDownload& item = items[index];
            try {
                download_file(http, clock, item.url, item.target, item.digest, count);
            } catch (const std::exception& error) {
                std::lock_guard lock(failures_mutex);
                failures.push_back(item.path + ": " + error.what());
            } catch (...) {
                std::lock_guard lock(failures_mutex);
                failures.push_back(item.path + ": unknown error");
            }
            tally.file_done();
        }
    };
    std::vector<std::thread> threads;
    auto join_all = [&threads] {
        for (auto& thread : threads)
            thread.join();
    };
    try {
        for (int i = 0; i < std::min<int>(workers, static_cast<int>(items.size())); ++i)
            threads.emplace_back(work);
    } catch (...) {
        next = items.size();  // the threads that did start stop after their current file
        join_all();
        throw;
    }
    join_all();
    return failures;
}

}  // namespace quillmar
