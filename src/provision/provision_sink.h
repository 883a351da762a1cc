#pragma once

#include <cstdint>
#include <string>

namespace quillmar {

// Where the pack's downloads stand. Totals count what this run downloads, not what was
// already in place; bytes_total adds up the sizes the metadata lists (0 when it lists none).
struct SyncProgress {
    enum class Stage { bootstrap, files };

    Stage stage = Stage::files;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    int files_done = 0;  // finished, successfully or not
    int files_total = 0;
};

// How a provisioning step reaches the screen. The UI implements it by posting to its own
// thread; both calls may come from worker threads, one at a time.
struct ProvisionSink {
    virtual ~ProvisionSink() = default;
    // `tone`: "muted", "ok", "warn" or "err".
    virtual void set_status(const std::string& text, const std::string& tone) = 0;
    virtual void progress(const SyncProgress&) {}
};

// For callers that show nothing.
struct SilentSink : ProvisionSink {
    void set_status(const std::string&, const std::string&) override {}
};

}  // namespace quillmar
