#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launch/doctor/crash_doctor.h"

namespace quillmar {

inline constexpr std::string_view FML_REPORT_SUFFIX = "-fml.txt";

// Forge's report of a failed mod loading ("crash-2026-03-01_18.22.04-fml.txt") written during
// the run whose output went to `output_log` ("game-output-2026-03-01_18-20-00.log"): the name
// of the newest such report in game_dir/crash-reports tells a time no earlier than the log's.
// Forge writes it when its error screen opens, and a player may read that screen for long before
// quitting, so its age at the game's end proves nothing. Without a run log, the newest one
// modified at most `max_age` before `now`.
std::optional<std::filesystem::path> run_fml_report(
    const std::filesystem::path& game_dir, const std::filesystem::path& output_log,
    std::chrono::seconds max_age = std::chrono::seconds(180),
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// The crash doctor's verdict on a game's end: the rules over the crash report (an fml report
// passed as one is read as what it is), the run's fml report, its output and latest.log's tail
// (latest_log_tail).
std::vector<Diagnosis> diagnose_exit(const std::filesystem::path& game_dir,
                                     const std::vector<std::string>& latest_log,
                                     std::optional<std::int64_t> exit_code,
                                     const std::optional<std::filesystem::path>& crash_report,
                                     const std::optional<std::filesystem::path>& fml_report,
                                     const std::filesystem::path& output_log);

}  // namespace quillmar
