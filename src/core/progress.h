#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

namespace quillmar {

// Where a step stands, in the unit it counts: the bytes of a download, the files of a batch
// whose sizes aren't listed, the steps of an installer. Every provider (Java, the pack, the
// game library, Forge) reports in this form and the status line alone turns it into figures,
// so a status text never carries figures of its own.
struct StepProgress {
    enum class Unit { bytes, files, steps };

    Unit unit = Unit::bytes;
    std::uint64_t done = 0;   // steps: those finished
    std::uint64_t total = 0;  // 0: not known
    // Shown before the figures in place of the last status, for a step that posts none of its
    // own; a string constant.
    std::string_view caption;
};

// The progress of a batch of files downloaded on several threads: in bytes when the sizes are
// listed, in files otherwise. Reports at the start, at every finished file and every 256 KiB
// between (the screen throttles what it shows; this only spares a call per network read), one
// call at a time.
class BatchProgress {
  public:
    using Report = std::function<void(const StepProgress&)>;

    BatchProgress(Report report, std::uint64_t bytes_total, std::uint64_t files_total,
                  std::string_view caption = {});

    void start();
    void bytes(std::uint64_t count);
    void file_done();
    std::uint64_t bytes_done() const;

  private:
    void report();  // under _mutex

    Report _report;
    std::uint64_t _bytes_total;
    std::uint64_t _files_total;
    std::string_view _caption;
    mutable std::mutex _mutex;
    std::uint64_t _bytes_done = 0;
    std::uint64_t _files_done = 0;
    std::uint64_t _reported = 0;
};

}  // namespace quillmar
