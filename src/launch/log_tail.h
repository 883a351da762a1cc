#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace quillmar {

inline constexpr std::size_t LOG_TAIL_BLOCK_BYTES = 64 * 1024;

// Hands the file's non-blank lines to `visit`, newest first, until it returns false or the
// file's start is reached. Lines end at "\n" or "\r"; each arrives trimmed, its undecodable
// bytes replaced. The file is read backwards in blocks, so a game log of hundreds of MiB costs
// only the tail that is looked at. Throws std::filesystem::filesystem_error when the file
// can't be opened or read.
void visit_lines_backwards(const std::filesystem::path& path,
                           const std::function<bool(const std::string&)>& visit,
                           std::size_t block_bytes = LOG_TAIL_BLOCK_BYTES);

}  // namespace quillmar
