#include "core/progress.h"

#include <utility>

namespace quillmar {

namespace {

constexpr std::uint64_t REPORT_EVERY = 256 * 1024;

}  // namespace

BatchProgress::BatchProgress(Report report, std::uint64_t bytes_total, std::uint64_t files_total,
                             std::string_view caption)
    : _report(std::move(report)), _bytes_total(bytes_total), _files_total(files_total), _caption(caption) {}

void BatchProgress::start() {
    std::lock_guard lock(_mutex);
    report();
}

void BatchProgress::bytes(std::uint64_t count) {
    std::lock_guard lock(_mutex);
    _bytes_done += count;
    if (_bytes_done - _reported >= REPORT_EVERY)
        report();
}

void BatchProgress::file_done() {
    std::lock_guard lock(_mutex);
    ++_files_done;
    report();
}

std::uint64_t BatchProgress::bytes_done() const {
    std::lock_guard lock(_mutex);
    return _bytes_done;
}

void BatchProgress::report() {
    _reported = _bytes_done;
    if (!_report)
        return;
    if (_bytes_total > 0)
        _report({StepProgress::Unit::bytes, _bytes_done, _bytes_total, _caption});
    else
        _report({StepProgress::Unit::files, _files_done, _files_total, _caption});
}

}  // namespace quillmar
