#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launch/doctor/crash_doctor.h"

namespace quillmar {

// Of each file, only the end is read, as much as a log's tail ever is.
inline constexpr std::size_t CRASH_EVIDENCE_LINES = 5000;

// The end of a log as read once for everyone who looks at it: its non-blank lines newest first
// (visit_lines_backwards), chat among them, as far as CRASH_EVIDENCE_LINES lines that aren't
// chat. A file that is absent or can't be read gives what was read of it, or nothing.
std::vector<std::string> read_log_tail(const std::filesystem::path& path);

// game_dir/logs/latest.log's tail, which both the exit report's hint and the doctor read.
std::vector<std::string> latest_log_tail(const std::filesystem::path& game_dir);

// What the doctor reads after the game's end: the crash report, the run's own output and
// latest.log's tail (latest_log_tail). Lines of the game's chat are left out: other players
// write them.
CrashEvidence collect_crash_evidence(const std::vector<std::string>& latest_log,
                                     std::optional<std::int64_t> exit_code,
                                     const std::optional<std::filesystem::path>& crash_report,
                                     const std::filesystem::path& game_output);

}  // namespace quillmar
