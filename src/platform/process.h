#pragma once

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace quillmar::platform {

struct ProcessSpec {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path working_dir;  // empty: this process's folder
    bool no_window = false;             // Windows: CREATE_NO_WINDOW
};

struct ProcessResult {
    bool started = false;
    bool timed_out = false;
    bool stopped = false;  // ended because the stop was asked for
    int exit_code = -1;
    std::string output;  // standard output and error, merged in arrival order
    std::string error;   // why it didn't start or finish, in the system's words
};

// Runs a program to its end or until the time-out or `stop`, when it is killed (a stop within
// about a tenth of a second). Safe to call from any thread; needs no event loop.
ProcessResult run_captured(const ProcessSpec& spec, std::chrono::milliseconds timeout,
                           std::stop_token stop = {});

}  // namespace quillmar::platform
