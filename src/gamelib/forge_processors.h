#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "gamelib/forge_profile.h"
#include "gamelib/progress.h"

namespace quillmar::gamelib {

inline constexpr std::chrono::minutes PROCESSOR_TIMEOUT{15};

struct ProcessorRunSetting {
    std::filesystem::path java;
    std::filesystem::path work_dir;
    char classpath_separator = ':';
    // Paths of the libraries checked by SHA-1 for this install; a tool outside it never runs.
    std::set<std::string> verified;
    // The Forge version was installed completely before: steps without declared outputs ran then.
    bool completed_before = false;
    std::string title;  // "Forge 1.20.1-47.4.20", for the status texts
    // Ends the running step's process; what it had begun of its outputs is removed.
    std::stop_token stop{};
};

// Runs the processors in order, each as "java -cp <classpath> <Main-Class of its jar> <args>".
// A step whose declared outputs all match is skipped; once a step has run, every later step
// without outputs runs too. After a run, each declared output must have its SHA-1. Failures
// are UserErrors naming the step (and the file, for a wrong output); a stop ends with
// UserError(RUN_ABANDONED).
void run_processors(const std::vector<ProcessorPlan>& plans, const ProcessorRunSetting& setting,
                    Reporter& reporter);

}  // namespace quillmar::gamelib
