#pragma once

#include <filesystem>
#include <string_view>

namespace quillmar::gamelib {

// A "/"-separated path from a downloaded file or an archive that stays inside the folder it
// is joined to: relative, no drive or stream colons, no backslashes, no "." or ".." steps, no
// empty steps, no control characters. A trailing "/" (a folder entry) is allowed.
bool is_safe_relative_path(std::string_view path);

// root / path, or UserError naming the path when it is not safe.
std::filesystem::path confined_path(const std::filesystem::path& root, std::string_view path);

}  // namespace quillmar::gamelib
