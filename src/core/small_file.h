#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillmar {

// Files that others can put in the launcher's way (a player, a pack, the game, another
// program): options.txt, fml.toml, markers and keys in the game folder.
inline constexpr std::uint64_t SMALL_FILE_LIMIT = 1024 * 1024;

// The bytes of the regular file at `path` (links followed), or nothing when nothing stands
// there. Anything but a regular file (a FIFO, a device, a folder) is refused at once, never
// waited on, and so is a file of more than `max_bytes`: both, and every other failure, throw
// std::filesystem::filesystem_error with the system's text.
std::optional<std::string> read_small_file(const std::filesystem::path& path,
                                           std::uint64_t max_bytes = SMALL_FILE_LIMIT);

}  // namespace quillmar
