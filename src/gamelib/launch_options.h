#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmar::gamelib {

// What the launcher decides about one start of the game.
struct LaunchOptions {
    std::string player_name;
    std::string player_uuid;
    std::string access_token;
    std::string user_type = "legacy";  // the community signs players in itself, not through Microsoft
    std::string client_id;
    std::string xuid;
    std::string launcher_name;
    std::string launcher_version;
    std::filesystem::path game_directory;
    std::filesystem::path java_executable;
    std::vector<std::string> jvm_arguments;  // the launcher's own (heap size), before the version's
    bool custom_resolution = false;
    std::string resolution_width;
    std::string resolution_height;
    std::filesystem::path natives_directory;  // empty: versions/<id>/natives
};

}  // namespace quillmar::gamelib
