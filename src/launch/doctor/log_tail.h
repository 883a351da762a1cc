#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar {

inline constexpr std::size_t LOG_TAIL_BLOCK_BYTES = 64 * 1024;
// Other players can write into the game's log through chat: whatever it holds, no more than this
// much of its end is read, and no line longer than LOG_LINE_MAX_BYTES is handed on whole.
inline constexpr std::size_t LOG_TAIL_MAX_BYTES = 1024 * 1024;
inline constexpr std::size_t LOG_LINE_MAX_BYTES = 4096;

// A line of the game's chat: other players' words, never evidence of how the game ended.
bool is_chat_line(std::string_view line);

// The level of a line the game's logger wrote ("[12:00:01] [main/ERROR] [logger/]: …",
// "[19:52:19 ERROR]: …"): one of TRACE, DEBUG, INFO, WARN, ERROR, FATAL, with WARNING read as
// WARN and SEVERE as ERROR. What the game's error stream printed through the logger
// ("[main/INFO] [STDERR/]: …") is ERROR whatever level it was logged at. Nothing for a line the
// logger didn't start: a stack trace's, the JVM's own.
std::optional<std::string_view> log_level(std::string_view line);

// Hands the non-blank lines of the file's last `max_bytes` to `visit`, newest first, until it
// returns false or that window's start is reached; a line that began before the window is not
// handed on. Lines end at "\n" or "\r"; each arrives cut to its first LOG_LINE_MAX_BYTES bytes,
// trimmed, its undecodable bytes replaced and its invisible format characters
// (strip_format_characters) dropped. The file is read backwards in blocks, so a game log
// of hundreds of MiB costs only the tail that is looked at. Throws
// std::filesystem::filesystem_error when the file can't be opened or read.
void visit_lines_backwards(const std::filesystem::path& path,
                           const std::function<bool(const std::string&)>& visit,
                           std::size_t block_bytes = LOG_TAIL_BLOCK_BYTES,
                           std::size_t max_bytes = LOG_TAIL_MAX_BYTES);

}  // namespace quillmar
