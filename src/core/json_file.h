#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_rules.h"

namespace quillmar {

// The launcher's own JSON format: 2-space indent, every non-ASCII character as a \u escape
// (surrogate pairs beyond the basic plane), no final newline.
std::string dump_launcher_json(const Json& value);

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it
// over the target, so a crash mid-write never leaves a half-written file. Throws
// std::filesystem::filesystem_error on failure; the previous file is then untouched.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes);
void write_json_file(const std::filesystem::path& target, const Json& value);

// The whole file, or nothing when it can't be read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// An object parsed from a file that is valid UTF-8 JSON, or nothing.
std::optional<Json> read_json_object(const std::filesystem::path& path);

}  // namespace quillmar
