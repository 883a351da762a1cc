#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "launch/redaction.h"

namespace quillmar {

inline constexpr std::string_view SUPPORT_BUNDLE_PREFIX = "quillmar-support-";
// What each member may take: a log's end, a report's beginning, the list of mods.
inline constexpr std::size_t SUPPORT_LOG_BYTES = 1024 * 1024;
inline constexpr std::size_t SUPPORT_REPORT_BYTES = 512 * 1024;
inline constexpr std::size_t SUPPORT_MODS_LISTED = 1000;
// A jar larger than this is listed with its size alone: hashing it would only keep the player waiting.
inline constexpr std::uint64_t SUPPORT_MOD_HASH_MAX_BYTES = 512ull << 20;

inline constexpr const char* SUPPORT_BUNDLE_FAILED = "Не удалось собрать отчёт для поддержки: ";
inline constexpr const char* SUPPORT_LOGS_LINKED =
    "Не удалось собрать отчёт для поддержки: папка logs игры — ссылка на другое место.";

// What the bundle is made of besides the game folder's own files.
struct SupportBundleInput {
    std::filesystem::path game_dir;
    // The run's own output; empty: the newest run log in game_dir/logs.
    std::filesystem::path output_log{};
    std::string verdict{};      // what the exit report said, doctor's diagnoses included
    std::string diagnostics{};  // the hardware report
    Secrets secrets{};
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

struct SupportBundle {
    std::filesystem::path path;
    std::string summary;  // one line for whoever reads the message it goes with
};

// A ZIP in game_dir/logs ("quillmar-support-2026-03-01_18-30-00.zip") for the community's staff:
// the verdict, the hardware report, the launch command line, the run's output and latest.log (their
// ends), the newest crash report and Forge loading report (their beginnings), and the mods with
// their sizes and SHA-256, every text passed through redact. Bounded: each member to its limit,
// a few MiB in all. Files are read only where they are no link, and the archive is created only
// where nothing stands under its name. Reads and hashes files: a worker's job. Throws UserError
// with the sentence to show when it can't be written.
SupportBundle write_support_bundle(const SupportBundleInput& input);

}  // namespace quillmar
