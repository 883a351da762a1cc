#include "provision/pack_cleanup.h"

#include <set>
#include <system_error>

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

}  // namespace

void cleanup_managed_mod_aliases(const fs::path& game_dir, const std::vector<std::string>& keep_paths) {
    std::set<std::string> keep;
    for (const auto& path : keep_paths) {
        std::string text = path;
        for (char& c : text)
            if (c == '\\')
                c = '/';
        if (text.starts_with("mods/"))
            keep.insert(lower_case(text.substr(text.rfind('/') + 1)));
    }
    for (const auto& [name, path] : mod_jars(game_dir)) {
        std::error_code ignored;
        if (!keep.contains(name) && has_prefix(name, _MANAGED_MOD_PREFIXES))
            fs::remove(path, ignored);
    }
}

void cleanup_leftover_client_mods(const fs::path& game_dir) {
    for (const auto& [name, path] : mod_jars(game_dir)) {
        std::error_code ignored;
        if (has_prefix(name, _LEFTOVER_MOD_PREFIXES))
            fs::remove(path, ignored);
    }
    for (auto dir : _LEFTOVER_CONFIG_DIRS) {
        std::error_code ignored;
        const fs::path path = game_dir / u8path(dir);
        if (fs::is_directory(fs::symlink_status(path, ignored)))
            fs::remove_all(path, ignored);
    }
    for (auto dir : _LEFTOVER_KUBEJS_DATA_DIRS) {
        std::error_code ignored;
        const fs::path path = game_dir / u8path(dir);
        const auto status = fs::symlink_status(path, ignored);
        if (fs::is_directory(status))
            fs::remove_all(path, ignored);
        else if (fs::is_regular_file(status))
            fs::remove(path, ignored);
    }
}

}  // namespace quillmar
