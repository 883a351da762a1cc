#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmar::gamelib {

// Where the files of a game directory live, as text for the system the game runs on (so the
// Windows command line can be worked out on Linux too). `relative` parts are "/"-separated.
class GameLayout {
  public:
    GameLayout(std::string game_dir, char separator) : _root(std::move(game_dir)), _separator(separator) {}
    explicit GameLayout(const std::filesystem::path& game_dir);

    const std::string& root() const { return _root; }
    char separator() const { return _separator; }

    std::string join(std::string_view base, std::string_view relative) const;

    std::string libraries() const { return join(_root, "libraries"); }
    std::string library(std::string_view relative) const { return join(libraries(), relative); }
    std::string assets() const { return join(_root, "assets"); }
    std::string asset_index(std::string_view id) const;
    std::string asset_object(std::string_view hash) const;
    std::string log_config(std::string_view file_id) const;
    std::string version_dir(std::string_view id) const;
    std::string version_json(std::string_view id) const;
    std::string version_jar(std::string_view id) const;
    std::string natives(std::string_view id) const;

  private:
    std::string _root;
    char _separator;
};

}  // namespace quillmar::gamelib
