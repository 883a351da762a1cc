#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillmar {

// A file of the game folder, which the player, the pack or the game may have replaced: its bytes,
// or nothing when nothing stands at the path. Only a regular file of at most SMALL_FILE_LIMIT
// bytes is read (read_small_file); anything else, and any other failure, throws
// std::filesystem::filesystem_error with the system's text.
std::optional<std::string> read_file_if_present(const std::filesystem::path& path);

// The same, as text with undecodable bytes dropped (drop_invalid_utf8): a stray byte from
// another editor must not stop a launch.
std::optional<std::string> read_lossy_text(const std::filesystem::path& path);

}  // namespace quillmar
