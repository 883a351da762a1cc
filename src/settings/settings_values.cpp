#include "settings/settings_values.h"

#include "core/user_error.h"

namespace quillmar {

namespace {

std::string number_text(const Json& value) {
    auto number = whole_number(value);
    return number ? std::to_string(*number) : std::string();
}

bool flag(const LauncherSettings& settings, const char* key, bool fallback) {
    auto it = settings.find(key);
    return it == settings.end() ? fallback : truth_value(*it);
}

std::int64_t read_whole(const std::string& text) {
    auto number = parse_whole_number(text);
    if (!number)
        throw UserError(SETTINGS_NOT_WHOLE_NUMBERS, ErrorKind::refused);
    return *number;
}

}  // namespace

SettingsValues SettingsValues::from_settings(const LauncherSettings& settings) {
    const LauncherSettings& defaults = default_settings();
    auto value = [&](const char* key) -> const Json& {
        auto it = settings.find(key);
        return it == settings.end() ? defaults.at(key) : *it;
    };
    return {
        .ram_mb = number_text(value("ram_mb")),
        .width = number_text(value("width")),
        .height = number_text(value("height")),
        .ram_auto = flag(settings, "ram_auto", true),
        .fullscreen = flag(settings, "fullscreen", false),
        .auto_connect = flag(settings, "auto_connect", true),
        .auto_update = flag(settings, "auto_update", true),
        .hide_on_play = flag(settings, "hide_on_play", true),
        .gpu_preference = value("gpu_preference").is_string() ? value("gpu_preference").get<std::string>()
                                                              : string_member(defaults, "gpu_preference"),
    };
}

LauncherSettings validated_settings(const SettingsValues& values) {
    const std::int64_t width = read_whole(values.width);
    const std::int64_t height = read_whole(values.height);
    if (width < GAME_WINDOW_WIDTH.min || width > GAME_WINDOW_WIDTH.max || height < GAME_WINDOW_HEIGHT.min ||
        height > GAME_WINDOW_HEIGHT.max)
        throw UserError(WINDOW_SIZE_OUT_OF_RANGE, ErrorKind::refused);
    const std::int64_t ram_mb = read_whole(values.ram_mb);
    return {
        {"ram_mb", ram_mb},
        {"ram_auto", values.ram_auto},
        {"width", width},
        {"height", height},
        {"fullscreen", values.fullscreen},
        {"auto_connect", values.auto_connect},
        {"auto_update", values.auto_update},
        {"hide_on_play", values.hide_on_play},
        {"gpu_preference", values.gpu_preference},
    };
}

}  // namespace quillmar
