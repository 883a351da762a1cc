#pragma once

#include <string>

#include "settings/settings_schema.h"

namespace quillmar {

inline constexpr const char* WINDOW_SIZE_OUT_OF_RANGE = "Размер окна должен быть от 800×600 до 7680×4320.";
inline constexpr const char* SETTINGS_NOT_WHOLE_NUMBERS =
    "Память, ширина и высота окна должны быть целыми числами.";

// The nine settings as the screens show and edit them: sizes as the text typed, not yet
// checked. Saved settings come only from here, through persist_settings.
struct SettingsValues {
    std::string ram_mb;
    std::string width;
    std::string height;
    bool ram_auto = true;
    bool fullscreen = false;
    bool auto_connect = true;
    bool auto_update = true;
    bool hide_on_play = true;
    std::string gpu_preference;

    static SettingsValues from_settings(const GameSettings& settings);
};

// The settings the values stand for, made afresh: saved, they replace the record whole, with
// exactly the nine members. Throws UserError (refused) with the sentence to show when a number
// can't be read or the window size is out of range.
GameSettings validated_settings(const SettingsValues& values);

}  // namespace quillmar
