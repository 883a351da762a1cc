#include "settings/settings_layout.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

TEST(SettingsLayout, TheColumnIsClampedAndCentredButNeverLeftOfTheCanvas) {
    const std::tuple<int, int, int> cases[] = {
        // canvas width, column x, column width
        {1200, 240, 720}, {580, 30, 520}, {500, 0, 520}, {800, 40, 720}, {700, 40, 620}, {0, 0, 520},
    };
    for (const auto& [canvas, x, width] : cases) {
        const ColumnPlacement placement = settings_column(canvas);
        EXPECT_EQ(placement.x, x) << canvas;
        EXPECT_EQ(placement.width, width) << canvas;
    }
}

TEST(SettingsLayout, OnlyWholeWheelNotchesScroll) {
    const std::pair<int, int> cases[] = {{120, -1}, {-240, 2}, {60, 0}, {-60, 0}, {239, -1}, {360, -3}};
    for (const auto& [delta, units] : cases)
        EXPECT_EQ(wheel_scroll_units(delta), units) << delta;
}

TEST(SettingsLayout, PresetsWriteBothSizesAndTheDefaultsAreANewPlayers) {
    SettingsValues values = default_settings_values();
    EXPECT_EQ(values.width, "1280");
    EXPECT_EQ(values.height, "720");
    EXPECT_EQ(values.ram_mb, "6144");
    EXPECT_TRUE(values.ram_auto && values.auto_connect && values.auto_update && values.hide_on_play);
    EXPECT_FALSE(values.fullscreen);
    EXPECT_EQ(values.gpu_preference, "Использовать системные настройки");
    apply_resolution(values, RESOLUTION_PRESETS[3]);
    EXPECT_EQ(RESOLUTION_PRESETS[3].caption, "2560×1440 · 2K");
    EXPECT_EQ(std::pair(values.width, values.height), std::pair(std::string("2560"), std::string("1440")));
}

}  // namespace
}  // namespace quillmar
