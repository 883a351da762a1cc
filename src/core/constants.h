#pragma once

#include <string_view>

namespace quillmar {

// The launcher's version: written here and nowhere else.
#define QUILLMAR_VERSION_TEXT "1.8.74"
inline constexpr std::string_view LAUNCHER_VERSION = QUILLMAR_VERSION_TEXT;
inline constexpr std::string_view WINDOW_TITLE = "Quillmar Launcher " QUILLMAR_VERSION_TEXT;

inline constexpr std::string_view MINECRAFT_VERSION = "1.20.1";
inline constexpr std::string_view FORGE_VERSION = "47.4.20";
inline constexpr std::string_view FORGE_INSTALL_ID = "1.20.1-47.4.20";
inline constexpr std::string_view FORGE_PROFILE_ID = "1.20.1-forge-47.4.20";
inline constexpr int JAVA_MAJOR_REQUIRED = 17;

// Seconds of the server API's calls.
inline constexpr int API_TIMEOUT_SECONDS = 30;

inline constexpr int WINDOW_WIDTH = 1220;
inline constexpr int WINDOW_HEIGHT = 740;
inline constexpr int WINDOW_MIN_WIDTH = 960;
inline constexpr int WINDOW_MIN_HEIGHT = 640;

}  // namespace quillmar
