#pragma once

#include <array>
#include <string_view>

#include "settings/settings_values.h"

namespace quillmar {

// Where the settings column sits on its canvas: as wide as the canvas allows within 520..720 px,
// centred, never left of the canvas.
struct ColumnPlacement {
    int x = 0;
    int width = 0;
};
ColumnPlacement settings_column(int canvas_width);

// Scroll units for one wheel event: a full notch (120) is one unit, smaller turns nothing.
int wheel_scroll_units(int angle_delta);

struct ResolutionPreset {
    std::string_view caption;
    int width;
    int height;
    int row;
};

inline constexpr std::array<ResolutionPreset, 5> RESOLUTION_PRESETS = {{
    {"1280×720", 1280, 720, 0},
    {"1600×900", 1600, 900, 0},
    {"1920×1080", 1920, 1080, 0},
    {"2560×1440 · 2K", 2560, 1440, 1},
    {"3840×2160 · 4K", 3840, 2160, 1},
}};

// Writes both sizes of a preset; nothing is saved.
void apply_resolution(SettingsValues& values, const ResolutionPreset& preset);

// The nine values as a new player has them; "Сброс" puts them back without saving.
SettingsValues default_settings_values();

}  // namespace quillmar
