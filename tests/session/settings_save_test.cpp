#include "session/settings_save.h"

#include <gtest/gtest.h>

#include "core/json_file.h"
#include "core/user_error.h"
#include "support/fake_crypter.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

class SettingsSave : public ::testing::Test {
  protected:
    test::TempDir dir;
    AppPaths paths = AppPaths::under(dir / "app");
    StateStore store{load_state(paths, test::fake_crypter()), paths, test::fake_crypter()};

    SettingsValues on_screen() { return SettingsValues::from_settings(store.snapshot().settings); }
    Json saved_settings() { return read_json_object(paths.state_path).value_or(Json::object())["settings"]; }
};

TEST_F(SettingsSave, SizesAreCheckedBeforeAnythingIsWritten) {
    struct Case {
        const char* width;
        const char* height;
        const char* refusal;  // nullptr: saved
    };
    const Case cases[] = {
        {"7680", "4320", nullptr},
        {"800", "600", nullptr},
        {" 1600 ", "900", nullptr},
        {"+1600", "900", nullptr},
        {"7681", "720", WINDOW_SIZE_OUT_OF_RANGE},
        {"1280", "599", WINDOW_SIZE_OUT_OF_RANGE},
        {"799", "720", WINDOW_SIZE_OUT_OF_RANGE},
        {"-1280", "720", WINDOW_SIZE_OUT_OF_RANGE},
        {"1280px", "720", SETTINGS_NOT_WHOLE_NUMBERS},
        {"", "720", SETTINGS_NOT_WHOLE_NUMBERS},
        {"1280", "7 20", SETTINGS_NOT_WHOLE_NUMBERS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        store.update([](LauncherState& s) { s.settings.width = 1024; });
        SettingsValues values = on_screen();
        values.width = c.width;
        values.height = c.height;
        if (c.refusal) {
            try {
                persist_settings(store, values);
                ADD_FAILURE() << "saved";
            } catch (const UserError& error) {
                EXPECT_STREQ(error.what(), c.refusal);
            }
            EXPECT_EQ(saved_settings()["width"], 1024);
            EXPECT_EQ(store.snapshot().settings.width, 1024);
        } else {
            EXPECT_TRUE(persist_settings(store, values));
            EXPECT_EQ(saved_settings()["width"], *parse_whole_number(c.width));
        }
    }
}

TEST_F(SettingsSave, TheRecordHoldsExactlyTheNineKeysInTheirOrder) {
    test::write_text(
        paths.state_path,
        R"({"settings": {"theme": "dark", "ram_gb": 6, "resolution": "1920x1080", "fullscreen": 0}})");
    StateStore legacy{load_state(paths, test::fake_crypter()), paths, test::fake_crypter()};
    SettingsValues values = SettingsValues::from_settings(legacy.snapshot().settings);
    values.ram_mb = "8192";
    values.ram_auto = false;
    values.hide_on_play = false;
    values.gpu_preference = std::string(GPU_MODES[2]);
    ASSERT_TRUE(persist_settings(legacy, values));

    const Json expected = {
        {"ram_mb", 8192},      {"ram_auto", false},     {"width", 1280},
        {"height", 720},       {"fullscreen", false},   {"auto_connect", true},
        {"auto_update", true}, {"hide_on_play", false}, {"gpu_preference", GPU_MODES[2]},
    };
    EXPECT_EQ(saved_settings().dump(), expected.dump());
    EXPECT_TRUE(same_settings(legacy.snapshot().settings, validated_settings(values)));
}

}  // namespace
}  // namespace quillmar
