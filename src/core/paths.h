#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmar {

// The two doors between UTF-8 text and filesystem paths, so that a Cyrillic user
// folder on Windows survives the trip.
std::filesystem::path u8path(std::string_view utf8);
std::string path_utf8(const std::filesystem::path& path);

// Everything the launcher keeps lives under APP_DIR.
struct AppPaths {
    std::filesystem::path app_dir;
    std::filesystem::path game_dir;
    std::filesystem::path runtime_dir;
    std::filesystem::path state_path;
    std::filesystem::path update_dir;
    std::filesystem::path avatar_cache_dir;
    std::filesystem::path cover_cache_dir;  // the gates' background, made for each window size

    // The folder "Quillmar" inside APPDATA, or inside the home folder when APPDATA is unset.
    static AppPaths from_environment();
    static AppPaths under(const std::filesystem::path& app_dir);
};

std::filesystem::path home_dir();

// The path itself when it exists, else its nearest ancestor that does: the disk a folder yet to
// be made will be on. A path of which nothing exists stays as it is, up to its first component.
std::filesystem::path nearest_existing(const std::filesystem::path& path);

}  // namespace quillmar
