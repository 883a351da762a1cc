#include "settings/settings_layout.h"

#include <algorithm>

#include "settings/settings_schema.h"

namespace quillmar {

namespace {
constexpr int COLUMN_MARGIN = 80;
constexpr int COLUMN_MIN = 520;
constexpr int COLUMN_MAX = 720;
constexpr int WHEEL_NOTCH = 120;
}  // namespace

ColumnPlacement settings_column(int canvas_width) {
    const int width = std::clamp(canvas_width - COLUMN_MARGIN, COLUMN_MIN, COLUMN_MAX);
    return {std::max(0, (canvas_width - width) / 2), width};
}

int wheel_scroll_units(int angle_delta) {
    return -(angle_delta / WHEEL_NOTCH);
}

void apply_resolution(SettingsValues& values, const ResolutionPreset& preset) {
    values.width = std::to_string(preset.width);
    values.height = std::to_string(preset.height);
}

SettingsValues default_settings_values() {
    return SettingsValues::from_settings(GameSettings{});
}

}  // namespace quillmar
