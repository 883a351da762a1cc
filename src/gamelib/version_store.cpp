/*
 * Reads version files from a game directory, lists the usable ones and flattens inheritance. All
 * reading goes through one function that checks the id before building a path and compares it with
 * the file's own id, so the list and the chain agree on what counts as installed. Nothing is
 * cached: each call reads the disk again.
 */
#include "gamelib/version_store.h"

#include <algorithm>
#include <set>

#include "core/json_file.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "gamelib/game_layout.h"
#include "gamelib/version_merge.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

// Counts the requested version itself, so it may have at most 7 ancestors.
constexpr int MAX_CHAIN = 8;

}  // namespace

bool is_safe_version_id(std::string_view id) {
    // "." and ".." need their own test because dots are allowed characters below.
    if (id.empty() || id.size() > 128 || id == "." || id == "..")
        return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_' || c == '+';
    });
}

std::optional<Json> read_installed_version(const fs::path& game_dir, const std::string& id) {
    if (!is_safe_version_id(id))
        return std::nullopt;
    auto version = read_json_object(u8path(GameLayout(game_dir).version_json(id)));
    // Members of the wrong type read as absent: a damaged file is not installed, it doesn't fail.
    if (!version || string_member(*version, "id") != id)
        return std::nullopt;
    return version;
}

std::vector<InstalledVersion> list_installed_versions(const fs::path& game_dir) {
    std::vector<InstalledVersion> versions;
    std::error_code error;
    fs::directory_iterator folders(game_dir / "versions", error);
    // A game directory without a "versions" folder simply has no versions.
    if (error)
        return versions;
    for (const auto& entry : folders) {
        if (!entry.is_directory(error))
            continue;
        // The folder's name serves as the id, so the file inside must bear the same name.
        const std::string id = path_utf8(entry.path().filename());
        auto version = read_installed_version(game_dir, id);
        if (!version)
            continue;
        versions.push_back({id, string_member(*version, "inheritsFrom"), string_member(*version, "type")});
    }
    std::sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return versions;
}

Json load_merged_version(const fs::path& game_dir, const std::string& id) {
    std::vector<Json> chain;
    std::set<std::string> seen;
    std::string next = id;
    while (!next.empty()) {
        // A repeated id is a loop; a chain that is too long ends with the same message.
        if (!seen.insert(next).second || chain.size() >= MAX_CHAIN)
            throw UserError("Версия " + id + " наследует сама себя.");
        // The parent's id comes from a file, and an unusable one is refused inside this call and
        // reported as not installed.
        auto version = read_installed_version(game_dir, next);
        if (!version)
            throw UserError("Версия " + next + " не установлена.");
        next = string_member(*version, "inheritsFrom");
        chain.push_back(std::move(*version));
    }
    // The chain runs from the requested version to its root, so merging starts at the back: for
    // [C, B, A], B is laid over A, then C over that. This order lets the closest child win.
    Json merged = chain.back();
    for (auto child = chain.rbegin() + 1; child != chain.rend(); ++child)
        merged = merge_versions(merged, *child);
    return merged;
}

}  // namespace quillmar::gamelib
