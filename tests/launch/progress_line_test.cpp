#include "launch/progress_line.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace quillmar {
namespace {

constexpr std::uint64_t MIB = 1024 * 1024;

TEST(ProgressFigures, WhatIsKnownIsShown) {
    using Stage = StepProgress::Stage;
    struct Case {
        StepProgress step;
        std::optional<double> speed;
        const char* text;
    };
    const Case cases[] = {
        {{Stage::files, 312 * MIB, 1024 * MIB, 0, 0}, 14.2 * MIB, "312 / 1024 МБ · 14.2 МБ/с · ещё ~50 с"},
        {{Stage::files, 312 * MIB, 1024 * MIB, 0, 0}, std::nullopt, "312 / 1024 МБ"},
        {{Stage::java, 0, 1024 * MIB, 0, 0}, 2.0 * MIB, "0 / 1024 МБ · 2.0 МБ/с · ещё ~9 мин"},
        {{Stage::files, MIB / 2, 3 * MIB, 0, 0}, std::nullopt, "0.5 / 3.0 МБ"},
        {{Stage::files, 3 * MIB, 3 * MIB, 0, 0}, 1.0 * MIB, "3.0 / 3.0 МБ · 1.0 МБ/с"},
        {{Stage::files, 0, 0, 12, 1000}, std::nullopt, "12 / 1000 файлов"},
        {{Stage::game, 5 * MIB, 0, 0, 0}, 1.0 * MIB, "5.0 МБ · 1.0 МБ/с"},
        {{Stage::game, 0, 0, 0, 0}, std::nullopt, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_figures(c.step, c.speed), c.text);
}

TEST(ProgressLine, PackDownloadsReadAsTheSyncAndANewStepDropsTheBar) {
    test::FakeClock clock;
    ProgressLine line(clock);
    line.set_status("Проверяем обновления сборки…", Tone::ok);
    const auto first = line.view();
    EXPECT_EQ(first.text, "Проверяем обновления сборки…");
    EXPECT_FALSE(first.bar);

    line.progress({StepProgress::Stage::files, 0, 100 * MIB, 0, 10});
    clock.advance(std::chrono::seconds(2));
    line.progress({StepProgress::Stage::files, 20 * MIB, 100 * MIB, 2, 10});
    const auto downloading = line.view();
    EXPECT_EQ(downloading.text, "Скачиваем сборку… 20 / 100 МБ · 10.0 МБ/с · ещё ~8 с");
    ASSERT_TRUE(downloading.bar);
    EXPECT_EQ(downloading.bar->value, 20 * MIB);
    EXPECT_EQ(downloading.bar->maximum, 100 * MIB);
    EXPECT_GT(downloading.revision, first.revision);

    line.set_status("Готовим Forge…", Tone::ok);
    EXPECT_EQ(line.view().text, "Готовим Forge…");
    EXPECT_FALSE(line.view().bar);

    // The next step's counters start again: its speed is not measured against the pack's bytes.
    line.progress({StepProgress::Stage::game, MIB, 0, 0, 0});
    const auto game = line.view();
    EXPECT_EQ(game.text, "Готовим Forge… 1.0 МБ");
    ASSERT_TRUE(game.bar);
    EXPECT_EQ(game.bar->maximum, 0u);
}

TEST(ProgressLine, SpeedFollowsTheLastSecondsNotTheWholeDownload) {
    test::FakeClock clock;
    ProgressLine line(clock);
    line.set_status("Скачиваем Java 17…", Tone::ok);
    std::uint64_t done = 0;
    for (int second = 0; second <= 10; ++second) {
        line.progress({StepProgress::Stage::java, done, 400 * MIB, 0, 0});
        done += (second < 5 ? 1 : 10) * MIB;  // slow at first, then fast
        clock.advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(line.view().text, "Скачиваем Java 17… 55 / 400 МБ · 10.0 МБ/с · ещё ~35 с");
}

}  // namespace
}  // namespace quillmar
