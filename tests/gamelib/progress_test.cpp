/*
 * Checks the Russian texts for file counts and download sizes shown during an install.
 */
#include <gtest/gtest.h>

#include "gamelib/progress.h"

namespace quillmar::gamelib {
namespace {

TEST(ProgressTexts, FileCountsAgreeWithTheirNumber) {
    // The last digit picks the form, except for 11 to 14, which go by the last two: 21 takes
    // "файл", but 11 and 111 take "файлов".
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 файлов"},     {1, "1 файл"},         {2, "2 файла"},      {4, "4 файла"},
        {5, "5 файлов"},     {11, "11 файлов"},     {12, "12 файлов"},   {14, "14 файлов"},
        {21, "21 файл"},     {22, "22 файла"},      {101, "101 файл"},   {111, "111 файлов"},
        {112, "112 файлов"}, {3560, "3560 файлов"}, {3581, "3581 файл"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(files_text(count), text);
}

TEST(ProgressTexts, MegabytesWithOneDecimal) {
    EXPECT_EQ(megabytes_text(0), "0,0 МБ");
    // A megabyte is 1048576 bytes here: 23028853 of them make 21.96, shown as 22,0 with a decimal
    // comma.
    EXPECT_EQ(megabytes_text(23028853), "22,0 МБ");
    EXPECT_EQ(megabytes_text(617718799), "589,1 МБ");
    EXPECT_EQ(megabytes_text(1048576 * 96 / 100), "1,0 МБ") << "rounded to the nearest tenth";
    EXPECT_EQ(megabytes_text(1048576 * 94 / 100), "0,9 МБ");
}

}  // namespace
}  // namespace quillmar::gamelib
