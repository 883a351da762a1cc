#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

inline constexpr std::size_t GAME_OUTPUT_LOGS_KEPT = 5;
// A run's log is kept within this while the game runs (its head and its newest part).
inline constexpr std::uint64_t GAME_OUTPUT_LOG_LIMIT = 64ull << 20;
inline constexpr std::string_view GAME_OUTPUT_LOG_PREFIX = "game-output-";

// A new, empty file for one run's standard output and error in game_dir/logs, named after the
// local time of `now` ("game-output-2026-12-31_13-50-02.log", "-2" and on when that name is
// taken); older ones go so that GAME_OUTPUT_LOGS_KEPT remain with it. Nothing when the file
// can't be made: the game then starts with the launcher's own streams.
std::filesystem::path new_game_output_log(
    const std::filesystem::path& game_dir,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Writes the run log's first line, LAUNCH_LINE_PREFIX and the command the game starts with, for
// whoever reads the log later; the access token's value is left out. A log that can't be
// written to only lacks the line.
void note_launch_command(const std::filesystem::path& output_log, const std::vector<std::string>& command);

// Only the newest `keep` run logs stay in `folder`, by modification time, however many other
// files lie beside them (the game keeps a log a day); other files are left alone. Failures are
// ignored: a log that can't go only stays.
void prune_game_output_logs(const std::filesystem::path& folder, std::size_t keep);

}  // namespace quillmar
