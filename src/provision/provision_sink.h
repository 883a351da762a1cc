#pragma once

#include <string>

#include "core/progress.h"
#include "core/tone.h"

namespace quillmar {

// How every provisioning step (Java, pack, Forge, the game) reaches the screen: a status line
// without figures, and its progress in its own unit. The UI implements it by posting to its own thread; calls
// may come from worker threads, one at a time.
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
