#include "provision/pack/pack_cleanup.h"

#include <optional>
#include <set>
#include <system_error>

#include "core/file_links.h"
#include "core/paths.h"
#include "core/text.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

template <size_t N>
bool has_prefix(const std::string& name, const std::array<std::string_view, N>& prefixes) {
    for (auto prefix : prefixes)
        if (name.starts_with(prefix))
            return true;
    return false;
}

// Lower-case names of the jars directly in mods/, each with its path.
std::vector<std::pair<std::string, fs::path>> mod_jars(const fs::path& game_dir) {
    std::vector<std::pair<std::string, fs::path>> jars;
    std::error_code error;
    const fs::path mods = game_dir / "mods";
    if (!fs::is_directory(mods, error))
        return jars;
    for (fs::directory_iterator it(mods, error), end; !error && it != end; it.increment(error)) {
        std::string name = lower_case(path_utf8(it->path().filename()));
        std::error_code type_error;
        if (name.ends_with(".jar") && it->is_regular_file(type_error))
            jars.emplace_back(std::move(name), it->path());
    }
    return jars;
}

// The lower-case name the pack keeps in mods/ through this listed path, if any.
std::optional<std::string> kept_mod_name(std::string text) {
    for (char& c : text)
        if (c == '\\')
            c = '/';
    if (!text.starts_with("mods/"))
        return std::nullopt;
    return lower_case(text.substr(text.rfind('/') + 1));
}

using ModJars = std::vector<std::pair<std::string, fs::path>>;

// The jars of `jars` that carry one of the pack's own prefixes under a name it doesn't list.
template <typename Listed, typename PathOf>
std::set<std::string> managed_aliases(const ModJars& jars, const Listed& listed, PathOf path_of) {
    std::set<std::string> aliases;
    for (const auto& [name, path] : jars)
        if (has_prefix(name, _MANAGED_MOD_PREFIXES))
            aliases.insert(name);
    if (aliases.empty())
        return aliases;  // usually: then the listed paths need no look
    for (const auto& item : listed)
        if (auto name = kept_mod_name(path_of(item)))
            aliases.erase(*name);
    return aliases;
}

void remove_leftover_folders(const fs::path& game_dir) {
    for (auto dir : _LEFTOVER_CONFIG_DIRS) {
        std::error_code ignored;
        const fs::path path = game_dir / u8path(dir);
        const auto status = fs::symlink_status(path, ignored);
        // A link is the player's, and on Windows removing "all" of a junction would reach
        // through it.
        if (fs::is_directory(status) && !is_link(path, status))
            fs::remove_all(path, ignored);
    }
    for (auto dir : _LEFTOVER_KUBEJS_DATA_DIRS) {
        std::error_code ignored;
        const fs::path path = game_dir / u8path(dir);
        const auto status = fs::symlink_status(path, ignored);
        if (is_link(path, status))
            continue;
        if (fs::is_directory(status))
            fs::remove_all(path, ignored);
        else if (fs::is_regular_file(status))
            fs::remove(path, ignored);
    }
}

}  // namespace

void cleanup_managed_mod_aliases(const fs::path& game_dir, const std::vector<std::string>& keep_paths) {
    const ModJars jars = mod_jars(game_dir);
    const auto aliases = managed_aliases(jars, keep_paths, [](const std::string& path) { return path; });
    for (const auto& [name, path] : jars) {
        std::error_code ignored;
        if (aliases.contains(name))
            fs::remove(path, ignored);
    }
}

void cleanup_leftover_client_mods(const fs::path& game_dir) {
    for (const auto& [name, path] : mod_jars(game_dir)) {
        std::error_code ignored;
        if (has_prefix(name, _LEFTOVER_MOD_PREFIXES))
            fs::remove(path, ignored);
    }
    remove_leftover_folders(game_dir);
}

void cleanup_pack_leftovers(const fs::path& game_dir, const std::vector<PackFileEntry>& listed) {
    const ModJars jars = mod_jars(game_dir);
    const auto aliases = managed_aliases(jars, listed, [](const PackFileEntry& entry) { return entry.path; });
    for (const auto& [name, path] : jars) {
        std::error_code ignored;
        if (aliases.contains(name) || has_prefix(name, _LEFTOVER_MOD_PREFIXES))
            fs::remove(path, ignored);
    }
    remove_leftover_folders(game_dir);
}

}  // namespace quillmar
