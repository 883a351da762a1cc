#include "settings/ram_slider_model.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

const RamFacts EIGHT_GIB_MACHINE{5120, 4096};
const RamFacts BIG_MACHINE{6144, 10125};

SettingsValues manual(std::string ram_mb) {
    SettingsValues values;
    values.ram_auto = false;
    values.ram_mb = std::move(ram_mb);
    return values;
}

TEST(RamSlider, PointerPositionsPickWholeStepsHalvesGoingToTheEvenStep) {
    const std::tuple<int, double, std::int64_t> cases[] = {
        // widget width, pointer x, value
        {420, 10, 4096}, {420, -40, 4096}, {420, 210, 8192}, {420, 410, 12288}, {420, 900, 12288},
        {420, 35, 4608}, {500, 25, 4096},  {500, 55, 5120},  {300, 210, 8192},  // narrower than the drawing's
                                                                                // minimum: drawn and read as
                                                                                // 420
    };
    for (const auto& [width, x, value] : cases) {
        EXPECT_EQ(ram_at_x(x, width), value) << width << " @ " << x;
        SettingsValues values = manual("6144");
        ram_from_x(values, x, width);
        EXPECT_EQ(values.ram_mb, std::to_string(value));
    }
    // The knob of a value sits where a click picks that value again.
    for (std::int64_t value = 4096; value <= 12288; value += 512)
        EXPECT_EQ(ram_at_x(ram_knob_x(value, 640), 640), value);
}

TEST(RamSlider, ShownValueFollowsTheModeAndSurvivesOddText) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"8192", 8192}, {"6144.9", 6144}, {" 5000 ", 5000}, {"99999", 12288}, {"1000", 4096},
        {"-5", 4096},   {"abc", 6144},    {"", 6144},       {"12e3", 12000},  {"inf", 6144},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ram_slider_value(manual(text), BIG_MACHINE), value) << text;
    SettingsValues automatic = manual("4096");
    automatic.ram_auto = true;
    EXPECT_EQ(ram_slider_value(automatic, BIG_MACHINE), 6144);
}

TEST(RamSlider, LockedWhileAutomaticAndTheToggleAppliesTheRecommendation) {
    SettingsValues values = manual("7168");
    values.ram_auto = true;
    ram_from_x(values, 10, 420);
    EXPECT_EQ(values.ram_mb, "7168") << "a click on the locked slider changes nothing";
    toggle_auto_ram(values, BIG_MACHINE);
    EXPECT_EQ(values.ram_mb, "6144");
    values.ram_auto = false;
    values.ram_mb = "9000";
    toggle_auto_ram(values, BIG_MACHINE);
    EXPECT_EQ(values.ram_mb, "9000") << "turning it off keeps what is there";
}

TEST(RamSlider, ProfilesAreHeldBetweenTheMinimumAndTheMachinesCeiling) {
    const RamFacts twelve_thousand{4096, 5856};
    const std::tuple<std::int64_t, RamFacts, std::int64_t> cases[] = {
        {8192, twelve_thousand, 5856},
        {4096, EIGHT_GIB_MACHINE, 4096},
        {6144, BIG_MACHINE, 6144},
        {8192, BIG_MACHINE, 8192},
    };
    for (const auto& [profile, facts, value] : cases) {
        SettingsValues values = manual("6144");
        values.ram_auto = true;
        apply_ram_profile(values, profile, facts);
        EXPECT_FALSE(values.ram_auto);
        EXPECT_EQ(values.ram_mb, std::to_string(value)) << profile;
    }
}

TEST(RamSlider, FigureHasOneDecimalWithAPointAndMarksTheAutomaticMode) {
    EXPECT_EQ(ram_figure(6144, true), "6144 МБ  ·  6.0 ГБ авто");
    EXPECT_EQ(ram_figure(5856, false), "5856 МБ  ·  5.7 ГБ");
    EXPECT_EQ(ram_figure(12288, false), "12288 МБ  ·  12.0 ГБ");
}

}  // namespace
}  // namespace quillmar
