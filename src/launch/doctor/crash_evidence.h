#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "launch/doctor/crash_doctor.h"

namespace quillmar {

// Of each file, only the end is read, as much as a log's tail ever is.
inline constexpr std::size_t CRASH_EVIDENCE_LINES = 5000;

// What the doctor reads after the game's end: the crash report, the run's own output and
// logs/latest.log in game_dir. A file that is absent or can't be read gives nothing. Lines of
// the game's chat are left out: other players write them.
CrashEvidence collect_crash_evidence(const std::filesystem::path& game_dir,
                                     std::optional<std::int64_t> exit_code,
                                     const std::optional<std::filesystem::path>& crash_report,
                                     const std::filesystem::path& game_output);

}  // namespace quillmar
