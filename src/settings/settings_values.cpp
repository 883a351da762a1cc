#include "settings/settings_values.h"

#include "core/user_error.h"

namespace quillmar {

namespace {

std::int64_t read_whole(const std::string& text) {
    auto number = parse_whole_number(text);
    if (!number)
        throw UserError(SETTINGS_NOT_WHOLE_NUMBERS, ErrorKind::refused);
    return *number;
}

}  // namespace

SettingsValues SettingsValues::from_settings(const GameSettings& settings) {
    return {
        .ram_mb = std::to_string(settings.ram_mb),
        .width = std::to_string(settings.width),
        .height = std::to_string(settings.height),
        .ram_auto = settings.ram_auto,
        .fullscreen = settings.fullscreen,
        .auto_connect = settings.auto_connect,
        .auto_update = settings.auto_update,
        .hide_on_play = settings.hide_on_play,
        .gpu_preference = settings.gpu_preference,
    };
}

GameSettings validated_settings(const SettingsValues& values) {
    const std::int64_t width = read_whole(values.width);
    const std::int64_t height = read_whole(values.height);
    if (width < GAME_WINDOW_WIDTH.min || width > GAME_WINDOW_WIDTH.max || height < GAME_WINDOW_HEIGHT.min ||
        height > GAME_WINDOW_HEIGHT.max)
        throw UserError(WINDOW_SIZE_OUT_OF_RANGE, ErrorKind::refused);
    const std::int64_t ram_mb = read_whole(values.ram_mb);
    return {
        .ram_mb = ram_mb,
        .ram_auto = values.ram_auto,
        .width = width,
        .height = height,
        .fullscreen = values.fullscreen,
        .auto_connect = values.auto_connect,
        .auto_update = values.auto_update,
        .hide_on_play = values.hide_on_play,
        .gpu_preference = values.gpu_preference,
    };
}

}  // namespace quillmar
