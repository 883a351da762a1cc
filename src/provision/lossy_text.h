#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar {

// The game's own files are read as UTF-8 with undecodable bytes dropped: a stray byte from
// another editor must not stop a launch.
std::string drop_invalid_utf8(std::string_view bytes);

// The file's bytes, or nothing when nothing stands at the path. Any other failure throws
// std::filesystem::filesystem_error with the system's text.
std::optional<std::string> read_file_if_present(const std::filesystem::path& path);

// The same, as text with undecodable bytes dropped.
std::optional<std::string> read_lossy_text(const std::filesystem::path& path);

}  // namespace quillmar
