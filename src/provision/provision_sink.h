#pragma once

#include <cstdint>
#include <string>

#include "core/tone.h"

namespace quillmar {

// Where a provisioning step stands. Totals count what this run downloads, not what was
// already in place; bytes_total adds up the listed sizes (0 when none are listed).
struct StepProgress {
    enum class Stage { java, bootstrap, files, game };

    Stage stage = Stage::files;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    int files_done = 0;  // finished, successfully or not
    int files_total = 0;
};

// How every provisioning step (Java, pack, Forge, the game) reaches the screen: a status line
// and its progress. The UI implements it by posting to its own thread; calls may come from
// worker threads, one at a time.
struct ProvisionSink {
    virtual ~ProvisionSink() = default;
    virtual void set_status(const std::string& text, Tone tone) = 0;
    virtual void progress(const StepProgress&) {}
};

// For callers that show nothing.
struct SilentSink : ProvisionSink {
    void set_status(const std::string&, Tone) override {}
};

}  // namespace quillmar
