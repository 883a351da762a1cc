#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/constants.h"

namespace quillmar {

inline constexpr std::chrono::milliseconds JAVA_PROBE_TIMEOUT = std::chrono::seconds(20);
inline constexpr const char* MANAGED_JAVA_FOLDER = "temurin-17";
inline constexpr std::string_view JAVA_WORK_PREFIX = "_temurin-";

// A folder an install works in (being unpacked or being replaced): never a runtime to use.
bool is_java_work_folder(const std::filesystem::path& path);

// Where runtimes are looked for. from_environment gives the launcher's own; tests build one
// around a temporary folder.
struct JavaSearch {
    std::filesystem::path runtime_dir;
    std::string path_env;                      // the PATH's value
    std::vector<std::string> path_extensions;  // Windows: PATHEXT's; elsewhere {""}
    // Searched after the PATH, in order (JAVA_HOME's folder last when it is set).
    std::vector<std::filesystem::path> system_roots;
    std::chrono::milliseconds probe_timeout = JAVA_PROBE_TIMEOUT;

    static JavaSearch from_environment(const std::filesystem::path& runtime_dir);
};

// Whether a file is a runtime's launcher by name: "javaw.exe" in any case on Windows,
// "java" inside a "bin" folder elsewhere.
bool is_java_launcher_name(const std::filesystem::path& path);

// Every launcher below `root`, sorted by path.
std::vector<std::filesystem::path> java_launchers_below(const std::filesystem::path& root);

// Runs the runtime with "-version" (a javaw.exe hands over to its java.exe sibling) and reads
// its major; nothing when it can't start, outlives `timeout` or prints no version.
std::optional<int> java_major(const std::filesystem::path& executable,
                              std::chrono::milliseconds timeout = JAVA_PROBE_TIMEOUT);

// Runtimes under runtime_dir ("temurin-17" first), newest file first.
std::vector<std::filesystem::path> managed_java_candidates(const JavaSearch& search);
// The PATH's runtime, then those below each system root; each file once.
std::vector<std::filesystem::path> system_java_candidates(const JavaSearch& search);

struct FoundJava {
    std::string path;
    int major = 0;
};

// Probes every candidate and picks one (see choose_java); nothing when none qualifies. Each
// distinct file is probed once, a few at a time, and a file that is unchanged since an earlier
// successful probe in this run is not started again: a second play costs no Java start.
std::optional<FoundJava> find_java(const JavaSearch& search, int minimum = JAVA_MAJOR_REQUIRED);
std::optional<std::string> java_path(const JavaSearch& search, int minimum = JAVA_MAJOR_REQUIRED);

// "x64" or "aarch64", for the vendor's API.
std::string host_arch();

}  // namespace quillmar
