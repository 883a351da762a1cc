#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmar {

// Lower-case hexadecimal digests. The file forms read in 1 MiB blocks and throw
// std::runtime_error when the file can't be read.
std::string sha256_hex(std::string_view bytes);
std::string sha1_hex(std::string_view bytes);
std::string sha256_file(const std::filesystem::path& path);
std::string sha1_file(const std::filesystem::path& path);

}  // namespace quillmar
