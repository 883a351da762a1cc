#include "settings/settings_values.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

TEST(SettingsValuesFromRecord, MissingKeysTakeTheDefaultsAndHideOnPlayIsOn) {
    const SettingsValues values = SettingsValues::from_settings({{"width", "1600"}, {"fullscreen", 1}});
    EXPECT_EQ(values.width, "1600");
    EXPECT_EQ(values.height, "720");
    EXPECT_EQ(values.ram_mb, std::to_string(DEFAULT_RAM_MB));
    EXPECT_TRUE(values.fullscreen);
    EXPECT_TRUE(values.hide_on_play);
    EXPECT_EQ(values.gpu_preference, GPU_MODES[0]);
}

}  // namespace
}  // namespace quillmar
