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
// chat. A file that is absent, a link or can't be read gives what was read of it, or nothing.
std::vector<std::string> read_log_tail(const std::filesystem::path& path);

// A report's beginning, where the game writes what went wrong: its non-blank lines oldest first,
// within the same bounds as a log's tail (LOG_TAIL_MAX_BYTES, CRASH_EVIDENCE_LINES), each line
// cut and cleaned as visit_lines_backwards does. Chat left out; a link gives nothing.
std::vector<std::string> read_report_head(const std::filesystem::path& path);

// game_dir/logs/latest.log's tail, which both the exit report's hint and the doctor read.
std::vector<std::string> latest_log_tail(const std::filesystem::path& game_dir);

// The run's own output begins with the launcher's note of the command line: no evidence.
inline constexpr std::string_view LAUNCH_LINE_PREFIX = "Quillmar launch:";

// The files the doctor reads after the game's end; absent ones are empty paths or nothing.
struct EvidenceFiles {
    std::optional<std::filesystem::path> crash_report{};
    std::optional<std::filesystem::path> fml_report{};
    std::filesystem::path game_output{};
};

// What the doctor reads after the game's end: the crash report's and Forge's loading report's
// beginnings (read_report_head), the run's own output and latest.log's tail (latest_log_tail), with the mod
// the crash report blames (its jar looked up in game_dir/mods and the pack's record when the report alone
// can't tell). A file that is absent or can't be read gives nothing. Lines of the game's chat are left out:
// other players write them.
CrashEvidence collect_crash_evidence(const std::filesystem::path& game_dir,
                                     const std::vector<std::string>& latest_log,
                                     std::optional<std::int64_t> exit_code, const EvidenceFiles& files);

// The lines as the rules read them: a report's record of a failed mod ("Failure message: …"
// with the lines that continue it and its "Exception message: …") as one line, and a mod's
// "… has failed to load correctly" with the exception that follows it.
std::vector<std::string> joined_evidence_lines(std::vector<std::string> lines);

}  // namespace quillmar
