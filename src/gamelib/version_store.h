#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_rules.h"

namespace quillmar::gamelib {

// A version installed in a game directory: versions/<id>/<id>.json exists, parses and names
// itself <id>.
struct InstalledVersion {
    std::string id;
    std::string inherits_from;  // empty for a version that stands alone
    std::string type;
};

// Ids that can name a folder: letters, digits and ".-_+", not "." or "..".
bool is_safe_version_id(std::string_view id);

// Sorted by id; a folder that isn't a version is left out silently.
std::vector<InstalledVersion> list_installed_versions(const std::filesystem::path& game_dir);

// The installed version file, or nothing when it is missing, unreadable or names another id.
std::optional<Json> read_installed_version(const std::filesystem::path& game_dir, const std::string& id);

// The version with its whole "inheritsFrom" chain merged in. Throws UserError when a version
// of the chain is not installed or the chain loops.
Json load_merged_version(const std::filesystem::path& game_dir, const std::string& id);

}  // namespace quillmar::gamelib
