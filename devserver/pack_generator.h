#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillmar::devserver {

inline constexpr const char* DEMO_PACK_VERSION = "2024.11.3";

// The demo modpack: a few hundred small files under mods/ (real jar archives), config/ and
// kubejs/, as (path, bytes), the same every time.
std::vector<std::pair<std::string, std::string>> generate_pack_files();

}  // namespace quillmar::devserver
