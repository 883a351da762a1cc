#pragma once

#include <filesystem>

namespace quillmar {

inline constexpr const char* UNSAFE_ARCHIVE_PATH = "Пакет содержит недопустимый путь.";

// Extracts a ZIP or tar.gz archive into `destination` (made when missing), overwriting files
// that exist. Every member is checked before anything is written: names that are absolute,
// name a drive, climb out with "..", or lead outside through a link (one on disk or one of
// the archive's own), links whose target leads outside, and anything but files, folders and
// links are refused with UserError(UNSAFE_ARCHIVE_PATH), and then nothing is extracted.
// Backslashes in names count as separators. Other failures throw std::runtime_error with
// libarchive's text. Needs a UTF-8 locale for non-ASCII names.
void safe_unpack(const std::filesystem::path& archive, const std::filesystem::path& destination);

}  // namespace quillmar
