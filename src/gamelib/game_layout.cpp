#include "gamelib/game_layout.h"

#include "core/paths.h"

namespace quillmar::gamelib {

GameLayout::GameLayout(const std::filesystem::path& game_dir)
    : _root(path_utf8(game_dir)), _separator(static_cast<char>(std::filesystem::path::preferred_separator)) {}

std::string GameLayout::join(std::string_view base, std::string_view relative) const {
    std::string out(base);
    if (!out.empty() && out.back() != _separator && out.back() != '/')
        out += _separator;
    for (char c : relative)
        out += c == '/' ? _separator : c;
    return out;
}

std::string GameLayout::asset_index(std::string_view id) const {
    return join(assets(), "indexes/" + std::string(id) + ".json");
}

std::string GameLayout::asset_object(std::string_view hash) const {
    return join(assets(), "objects/" + std::string(hash.substr(0, 2)) + "/" + std::string(hash));
}

std::string GameLayout::log_config(std::string_view file_id) const {
    return join(assets(), "log_configs/" + std::string(file_id));
}

std::string GameLayout::version_dir(std::string_view id) const {
    return join(_root, "versions/" + std::string(id));
}

std::string GameLayout::version_json(std::string_view id) const {
    return join(version_dir(id), std::string(id) + ".json");
}

std::string GameLayout::version_jar(std::string_view id) const {
    return join(version_dir(id), std::string(id) + ".jar");
}

std::string GameLayout::natives(std::string_view id) const {
    return join(version_dir(id), "natives");
}

}  // namespace quillmar::gamelib
