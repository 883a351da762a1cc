#include "core/paths.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillmar {

std::filesystem::path u8path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_utf8(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

#ifdef _WIN32
std::filesystem::path env_path(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    if (length == 0 || length >= 32768)
        return {};
    return std::filesystem::path(std::wstring(buffer, length));
}
#endif

}  // namespace

std::filesystem::path home_dir() {
#ifdef _WIN32
    if (auto profile = env_path(L"USERPROFILE"); !profile.empty())
        return profile;
#else
    if (const char* home = std::getenv("HOME"); home && *home)
        return u8path(home);
#endif
    return std::filesystem::current_path();
}

AppPaths AppPaths::from_environment() {
#ifdef _WIN32
    std::filesystem::path base = env_path(L"APPDATA");
#else
    const char* appdata = std::getenv("APPDATA");
    std::filesystem::path base = appdata && *appdata ? u8path(appdata) : std::filesystem::path();
#endif
    if (base.empty())
        base = home_dir();
    return under(base / "Quillmar");
}

AppPaths AppPaths::under(const std::filesystem::path& app_dir) {
    AppPaths paths;
    paths.app_dir = app_dir;
    paths.game_dir = app_dir / "game";
    paths.runtime_dir = app_dir / "runtime";
    paths.state_path = app_dir / "launcher.json";
    paths.update_dir = app_dir / "updates";
    paths.avatar_cache_dir = app_dir / "avatar_cache";
    paths.cover_cache_dir = app_dir / "cover_cache";
    return paths;
}

std::filesystem::path nearest_existing(const std::filesystem::path& path) {
    std::filesystem::path probe = path;
    std::error_code ec;
    while (!probe.empty() && !std::filesystem::exists(probe, ec) && probe.has_parent_path() &&
           probe.parent_path() != probe)
        probe = probe.parent_path();
    return probe;
}

}  // namespace quillmar
