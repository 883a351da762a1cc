#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tone.h"
#include "launch/doctor/crash_doctor.h"

namespace quillmar {

inline constexpr std::chrono::seconds CRASH_REPORT_MAX_AGE{180};
// Of a crowded crash-reports folder, only the reports with the newest names are looked at.
inline constexpr std::size_t CRASH_REPORT_CANDIDATES = 16;
inline constexpr std::size_t LOG_HINT_LINES = 400;
inline constexpr std::size_t LOG_HINT_MAX_CHARS = 220;
inline constexpr int GAME_EXIT_TOAST_MS = 5600;
inline constexpr std::string_view GAME_CLOSED_READY = "Игра закрыта. Готов к запуску.";

// What in a line of the game's log tells why it ended (case-sensitive).
inline constexpr std::array<std::string_view, 7> LOG_ERROR_MARKERS = {"FATAL",
                                                                      "ModLoadingException",
                                                                      "Reported exception",
                                                                      "Game crashed",
                                                                      "OutOfMemoryError",
                                                                      "constructed 0 mods",
                                                                      "Could not find any mod for modid"};

// The newest "crash-*.txt" directly in game_dir/crash-reports modified at most `max_age` before
// `now`, among the CRASH_REPORT_CANDIDATES whose names sort last (the game's names hold the
// time); on equal times the one whose name sorts last. Nothing when there is none or the folder can't be
// read.
std::optional<std::filesystem::path> newest_crash_report(
    const std::filesystem::path& game_dir, std::chrono::seconds max_age = CRASH_REPORT_MAX_AGE,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// The newest of the last LOG_HINT_LINES non-blank lines of game_dir/logs/latest.log that holds a
// marker: the words after its first "]:" when it has one, at most LOG_HINT_MAX_CHARS
// characters. Empty when no line matches or the log can't be read.
std::string latest_log_error_hint(const std::filesystem::path& game_dir);

// What the player is told about the game's end.
struct GameExitReport {
    std::string status;
    Tone tone = Tone::muted;
    std::optional<std::string> toast;  // in tone err, held GAME_EXIT_TOAST_MS
    // The likely causes of an end that wasn't clean, with what to do about each.
    std::vector<Diagnosis> diagnoses{};
    std::filesystem::path output_log{};  // the run's own output; empty when none was kept
};

// A clean end (code 0 or none, no crash report, no hint) reads GAME_CLOSED_READY; anything else
// names the code (as exit_code_shown writes it), the crash report's file name and the hint, and
// the toast adds the report's full path.
GameExitReport game_exit_report(std::optional<std::int64_t> exit_code,
                                const std::optional<std::filesystem::path>& crash_report,
                                const std::string& hint);

// The same from what the game left in its folder and in `output_log`, read now, with the crash
// doctor's diagnoses when the end wasn't clean; after a clean end, a mod loading that failed
// (Forge's error screen quits normally) still makes it one. The run's fml report stands for the
// crash report when there is none. Never throws: what can't be read is left out. Reads files,
// so it runs on a worker.
GameExitReport game_exit_report(const std::filesystem::path& game_dir, std::optional<std::int64_t> exit_code,
                                const std::filesystem::path& output_log = {});

}  // namespace quillmar
