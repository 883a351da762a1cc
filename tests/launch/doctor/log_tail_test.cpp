#include "launch/doctor/log_tail.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Lines newest_first(const fs::path& path, std::size_t block_bytes, std::size_t limit = SIZE_MAX,
                   std::size_t max_bytes = LOG_TAIL_MAX_BYTES) {
    Lines lines;
    visit_lines_backwards(
        path,
        [&](const std::string& line) {
            lines.push_back(line);
            return lines.size() < limit;
        },
        block_bytes, max_bytes);
    return lines;
}

TEST(LogTail, LinesComeNewestFirstWhateverTheBlockBoundaries) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"only line", {"only line"}},
        {"first\nsecond\n", {"second", "first"}},
        {"first\r\nsecond\r\nthird", {"third", "second", "first"}},
        {"old mac\rline\r", {"line", "old mac"}},
        {"\n\n  padded \t\n\n   \n\nlast  ", {"last", "padded"}},
        {"Ошибка загрузки\nмод «квест» ✓\n", {"мод «квест» ✓", "Ошибка загрузки"}},
        {"bad \xFF byte\ncut \xE2\x82\n", {"cut \xEF\xBF\xBD\xEF\xBF\xBD", "bad \xEF\xBF\xBD byte"}},
        {std::string(3000, 'x') + "\nshort", {"short", std::string(3000, 'x')}},
    };
    test::TempDir dir;
    const fs::path log = dir / "latest.log";
    for (const auto& [text, expected] : cases) {
        test::write_text(log, text);
        for (std::size_t block :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, LOG_TAIL_BLOCK_BYTES})
            EXPECT_EQ(newest_first(log, block), expected) << "block " << block << ": " << text.substr(0, 60);
    }
}

TEST(LogTail, OnlyTheEndOfTheFileIsReadAndLongLinesAreCut) {
    struct Case {
        std::string text;
        std::size_t max_bytes;
        Lines expected;
    };
    const std::string long_line = "start " + std::string(3 * LOG_LINE_MAX_BYTES, 'x');
    const Case cases[] = {
        {"a\nb\nc\n", 4, {"c", "b"}},               // "b" starts right at the window's edge
        {"a\nbb\nc\n", 4, {"c"}},                   // "bb" began before it
        {"old\n" + std::string(64, '\n'), 32, {}},  // blank lines count against the window too
        {long_line + "\nend", SIZE_MAX, {"end", long_line.substr(0, LOG_LINE_MAX_BYTES)}},
    };
    test::TempDir dir;
    const fs::path log = dir / "latest.log";
    for (const Case& c : cases) {
        test::write_text(log, c.text);
        for (std::size_t block : {std::size_t{1}, std::size_t{5}, LOG_TAIL_BLOCK_BYTES})
            EXPECT_EQ(newest_first(log, block, SIZE_MAX, c.max_bytes), c.expected)
                << "block " << block << ": " << c.text.substr(0, 20);
    }
}

TEST(LogTail, StopsWhenTheVisitorHasEnough) {
    test::TempDir dir;
    test::write_text(dir / "latest.log", "a\nb\nc\nd\n");
    EXPECT_EQ(newest_first(dir / "latest.log", 3, 2), (Lines{"d", "c"}));
}

TEST(LogTail, UnreadableFileThrows) {
    test::TempDir dir;
    EXPECT_THROW(newest_first(dir / "missing.log", 16), fs::filesystem_error);
}

}  // namespace
}  // namespace quillmar
