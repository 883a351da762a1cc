#include "core/bounded_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

std::string numbered_lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += "[main/INFO]: line " + std::to_string(i) + "\n";
    return text;
}

TEST(BoundedLog, ALogPastItsLimitKeepsItsHeadAndNewestLinesAndTheWriterGoesOnAfterThem) {
    test::TempDir dir;
    const fs::path log = dir / "run.log";
    const std::string all = numbered_lines(0, 20000);
    test::write_text(log, all);
    // The game's handle, opened for appending before the cut.
    std::ofstream game(log, std::ios::binary | std::ios::app);

    constexpr std::uint64_t limit = 64 << 10;
    ASSERT_TRUE(bound_log_file(log, limit));
    game << "after the cut\n" << std::flush;

    const std::string kept = test::read_text(log);
    EXPECT_LE(kept.size(), limit);
    EXPECT_GE(kept.size(), limit / 2);
    const auto marker = kept.find("[quillmar: output cut here");
    ASSERT_NE(marker, std::string::npos);
    const std::string head = kept.substr(0, marker);
    EXPECT_TRUE(all.starts_with(head) && head.ends_with('\n')) << "the head is the file's start, whole lines";
    const std::string rest = kept.substr(kept.find('\n', marker + 1) + 1);
    EXPECT_TRUE(rest.ends_with("line 19999\nafter the cut\n"));
    EXPECT_NE(all.find(rest.substr(0, rest.size() - 14)), std::string::npos) << "the tail is whole lines";
    EXPECT_TRUE(rest.starts_with("[main/INFO]: line "));
}

TEST(BoundedLog, ALogWithinItsLimitOrMissingIsLeftAlone) {
    test::TempDir dir;
    const fs::path log = dir / "run.log";
    test::write_text(log, numbered_lines(0, 10));
    EXPECT_FALSE(bound_log_file(log, 1 << 20));
    EXPECT_EQ(test::read_text(log), numbered_lines(0, 10));
    EXPECT_FALSE(bound_log_file(dir / "missing.log", 10));
}

}  // namespace
}  // namespace quillmar
