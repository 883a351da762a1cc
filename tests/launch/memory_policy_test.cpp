#include <gtest/gtest.h>

#include "launch/memory_policy.h"

namespace quillmar {
namespace {

// The total could not be read. The policy still answers: 6144 as the recommendation, 12288 as the
// ceiling.
const TotalRamMb UNAVAILABLE = std::nullopt;

TEST(MemoryPolicy, RecommendationRowsAndTheirThresholds) {
    // The steps lie at 14, 22 and 30 GiB (14336, 22528 and 30720). Each is paired with the value
    // one below it, which fixes that a total equal to a threshold belongs to the higher row.
    const std::pair<TotalRamMb, std::int64_t> cases[] = {
        {UNAVAILABLE, 6144}, {4096, 5120},  {14335, 5120}, {14336, 6144},  {22527, 6144},
        {22528, 7168},       {30719, 7168}, {30720, 8192}, {262144, 8192},
    };
    for (const auto& [total, expected] : cases)
        EXPECT_EQ(recommend_ram_mb(total), expected) << total.value_or(-1);
}

TEST(MemoryPolicy, CeilingLeavesSixGibToTheSystem) {
    // The ceiling is the total less 6144, held between 4096 and 12288: 16269 gives 10125, 8192
    // leaves 2048 and is raised to 4096, 65536 is lowered to 12288.
    const std::pair<TotalRamMb, std::int64_t> cases[] = {
        {UNAVAILABLE, 12288}, {8192, 4096}, {10240, 4096}, {16269, 10125}, {16384, 10240}, {65536, 12288},
    };
    for (const auto& [total, expected] : cases)
        EXPECT_EQ(ram_ceiling_mb(total), expected) << total.value_or(-1);
}

// A ram_mb that isn't a whole number never reaches the launch: loading repairs it and a save
// refuses it (their own tests), so the settings here are typed.
TEST(MemoryPolicy, LaunchHeapFromSettings) {
    struct Case {
        TotalRamMb total;
        bool ram_auto;
        std::int64_t ram_mb;
        std::int64_t expected;
    };
    const Case cases[] = {
        {UNAVAILABLE, true, 12288, 6144}, {8192, true, 6144, 4096},   {16384, true, 4096, 6144},
        {16384, false, 12288, 10240},     {32768, false, 3000, 4096}, {32768, true, 4096, 8192},
        {16269, false, 12288, 10125},     {8192, false, 12288, 4096}, {32768, false, 7168, 7168},
        {32768, false, 99999, 12288},     {32768, false, -5, 4096},   {UNAVAILABLE, false, 5000, 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_launch_ram_mb({.ram_mb = c.ram_mb, .ram_auto = c.ram_auto}, c.total), c.expected)
            << c.total.value_or(-1) << " " << c.ram_auto << " " << c.ram_mb;
}

TEST(MemoryPolicy, JvmArgumentsInTheirOrderWithTheInitialHeap) {
    // The order matters as well as the content: HotSpot wants the unlock option ahead of
    // experimental ones such as G1NewSizePercent.
    const std::vector<std::string> expected = {
        "-Xmx6144M",
        "-Xms768M",
        "-XX:+UseG1GC",
        "-XX:+ParallelRefProcEnabled",
        "-XX:MaxGCPauseMillis=50",
        "-XX:+UnlockExperimentalVMOptions",
        "-XX:G1NewSizePercent=20",
        "-XX:G1ReservePercent=20",
        "-XX:G1HeapRegionSize=8M",
        "-XX:MaxHeapFreeRatio=40",
        "-XX:MinHeapFreeRatio=20",
        "-XX:+DisableExplicitGC",
        "-XX:+UseStringDeduplication",
    };
    EXPECT_EQ(build_jvm_arguments(6144), expected);

    // The initial heap is an eighth of the maximum, capped at 1024: 7680 gives 960, while 10125
    // would give 1265 and stops at the cap.
    const std::pair<std::int64_t, const char*> initial[] = {
        {4096, "-Xms512M"},  {4608, "-Xms576M"},   {7680, "-Xms960M"},
        {8192, "-Xms1024M"}, {10125, "-Xms1024M"}, {12288, "-Xms1024M"},
    };
    for (const auto& [heap, xms] : initial) {
        auto arguments = build_jvm_arguments(heap);
        EXPECT_EQ(arguments[0], "-Xmx" + std::to_string(heap) + "M");
        EXPECT_EQ(arguments[1], xms);
    }
}

TEST(MemoryPolicy, ProfileHint) {
    EXPECT_EQ(ram_profile_hint(UNAVAILABLE),
              "Профили: мин 4 ГБ · комфорт 6 ГБ · ульт 8 ГБ. Авто сейчас: 6 ГБ.");
    // The total is rounded to whole GiB (16269 / 1024 is about 15.9), while the automatic figure,
    // 6144 here, keeps one decimal.
    EXPECT_EQ(ram_profile_hint(16269), "ПК ~16 ГБ · авто 6.0 ГБ · мин 4 / комфорт 6 / ульт 8 ГБ");
    // 2.5 GiB rounds to 2 and 3.5 GiB to 4: halves go to the even neighbour.
    EXPECT_EQ(ram_profile_hint(2560), "ПК ~2 ГБ · авто 5.0 ГБ · мин 4 / комфорт 6 / ульт 8 ГБ");
    EXPECT_EQ(ram_profile_hint(3584), "ПК ~4 ГБ · авто 5.0 ГБ · мин 4 / комфорт 6 / ульт 8 ГБ");
    EXPECT_EQ(ram_profile_hint(32768), "ПК ~32 ГБ · авто 8.0 ГБ · мин 4 / комфорт 6 / ульт 8 ГБ");
}

TEST(MemoryPolicy, TheMachineReportsItsRealTotal) {
    // Linux reads the kernel's figure; the policy then agrees with the explicit form.
    TotalRamMb total = system_ram_mb();
    // Ends the test when no total was read, since the next line dereferences it.
    ASSERT_TRUE(total.has_value());
    EXPECT_GE(*total, 1);
    EXPECT_EQ(recommend_ram_mb(), recommend_ram_mb(total));
    EXPECT_EQ(ram_ceiling_mb(), ram_ceiling_mb(total));
}

}  // namespace
}  // namespace quillmar
