#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_rules.h"

namespace quillmar {

// The launcher's own JSON format: 2-space indent, every non-ASCII character as a \u escape
// (surrogate pairs beyond the basic plane), no final newline.
std::string dump_launcher_json(const Json& value);

struct AtomicWrite {
    // A link under the target's name stays, and the file it leads to is replaced instead: a
    // player may keep options.txt elsewhere on purpose.
    bool through_link = false;
    // The new file's permissions (POSIX; ignored on Windows). Without them, the file it replaces
    // keeps its own, and a new file gets the default less the umask.
    std::optional<std::filesystem::perms> permissions{};
};

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it
// over the target, so a crash mid-write never leaves a half-written file. Throws
// std::filesystem::filesystem_error on failure; the previous file is then untouched.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                       const AtomicWrite& how = {});
void write_json_file(const std::filesystem::path& target, const Json& value, const AtomicWrite& how = {});

// Far above any file the launcher reads whole (records, version files, pictures).
inline constexpr std::uint64_t READ_FILE_LIMIT = 64ull * 1024 * 1024;

// The whole file, or nothing when it can't be read, isn't a regular file (read_small_file) or
// holds more than READ_FILE_LIMIT bytes.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// An object parsed from a file that is valid UTF-8 JSON, or nothing.
std::optional<Json> read_json_object(const std::filesystem::path& path);

}  // namespace quillmar
