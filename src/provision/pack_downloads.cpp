#include "provision/pack_downloads.h"

#include <exception>

#include "core/parallel.h"
#include "provision/download_file.h"

namespace quillmar {

namespace {

// The screen throttles what it shows; this only spares the sink a call per network read.
constexpr std::uint64_t PROGRESS_STEP = 256 * 1024;

std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

ProgressTally::ProgressTally(ProvisionSink& sink, StepProgress start) : _sink(sink), _state(start) {}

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
                                      int workers, std::stop_token stop, Flush flush) {
    StepProgress start;
    start.files_total = static_cast<int>(items.size());
    for (const auto& item : items)
        start.bytes_total += item.size.value_or(0);
    ProgressTally tally(sink, start);
    tally.report_start();

    const ByteCounter count = [&tally](std::size_t bytes) { tally.bytes(bytes); };
    auto download = [&](std::size_t index, std::stop_token job_stop) {
        const PendingDownload& item = items[index];
        try {
            download_file(http, clock, item.url, item.target, item.digest, count, item.size, job_stop, flush);
        } catch (...) {
            tally.file_done();
            throw;
        }
        tally.file_done();
    };
    std::vector<std::string> failures;
    for (const auto& failure : run_parallel(items.size(), workers, download, FailurePolicy::finish_all, stop))
        failures.push_back(items[failure.index].path + ": " + failure_text(failure.error));
    return failures;
}

}  // namespace quillmar
