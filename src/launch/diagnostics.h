#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/paths.h"
#include "launch/memory_policy.h"
#include "provision/java/java_discovery.h"

namespace quillmar {

inline constexpr const char* DIAGNOSTICS_TITLE = "Диагностика Quillmar";

struct DiagnosticsJava {
    std::string path;
    std::optional<int> major;  // nothing: the version couldn't be read
};

// What the report on the machine is made of, gathered once.
struct DiagnosticsFigures {
    TotalRamMb total_mb;
    std::optional<DiagnosticsJava> java;  // nothing: no usable Java
    std::optional<std::uint64_t> free_bytes;
    bool game_dir_exists = false;
    std::filesystem::path game_dir;
    std::optional<std::filesystem::path> notices;  // nothing: a build that ships none
};

// The third-party notices shipped with the program in PROGRAM_DIR: THIRD-PARTY-NOTICES.txt
// beside it (Windows), or the package's copyright file (/usr/lib/x → /usr/share/doc).
std::optional<std::filesystem::path> notices_file(const std::filesystem::path& program_dir);

// Asks the machine; finding Java may start every candidate runtime, so this belongs on a worker.
DiagnosticsFigures gather_diagnostics(const AppPaths& paths, const JavaSearch& search);

// The lines of the report, joined by line feeds.
std::string diagnostics_report(const DiagnosticsFigures& figures);

}  // namespace quillmar
