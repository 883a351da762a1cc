#include "settings/settings_values.h"

#include <gtest/gtest.h>

#include "core/user_error.h"

namespace quillmar {
namespace {

TEST(SettingsValuesFromRecord, TheScreenShowsTheSettingsAndANewPlayerHasTheDefaults) {
    const SettingsValues values = SettingsValues::from_settings({.width = 1600, .fullscreen = true});
    EXPECT_EQ(values.width, "1600");
    EXPECT_EQ(values.height, "720");
    EXPECT_EQ(values.ram_mb, std::to_string(DEFAULT_RAM_MB));
    EXPECT_TRUE(values.fullscreen);
    EXPECT_TRUE(values.hide_on_play);
    EXPECT_EQ(values.gpu_preference, GPU_MODES[0]);
}

// What the screen shows comes back unchanged from a save, and a save starts a record afresh.
TEST(SettingsValuesFromRecord, ValidatedValuesAreTheSettingsTheyShow) {
    GameSettings shown{
        .ram_mb = 5120, .ram_auto = false, .width = 2560, .height = 1440, .auto_update = false};
    shown.gpu_preference = std::string(GPU_MODES[1]);
    shown.as_read = {{"ram_gb", 5}};
    const GameSettings saved = validated_settings(SettingsValues::from_settings(shown));
    EXPECT_TRUE(same_settings(saved, shown));
    EXPECT_EQ(saved.as_read, Json::object());
}

TEST(SettingsValuesFromRecord, AMemoryFigureThatIsNotAWholeNumberIsRefused) {
    for (const char* typed : {"lots", "", "6144.5", "6 144"}) {
        SettingsValues values = SettingsValues::from_settings({});
        values.ram_mb = typed;
        try {
            validated_settings(values);
            ADD_FAILURE() << "accepted " << typed;
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), SETTINGS_NOT_WHOLE_NUMBERS) << typed;
        }
    }
}

}  // namespace
}  // namespace quillmar
