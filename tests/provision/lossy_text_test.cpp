#include "provision/lossy_text.h"
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <tuple>

#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

TEST(LossyText, UndecodableBytesAreDroppedOneByOne) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"Привет \xF0\x9F\x98\x80", "Привет \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b\xFE",
         "ab"},
        {"lone continuation \x80!", "lone continuation !"},
        {"overlong \xC0\xAF/", "overlong /"},
        {"surrogate \xED\xA0\x80.", "surrogate ."},
        {"beyond U+10FFFF \xF4\x90\x80\x80.", "beyond U+10FFFF ."},
        {"cut short \xE2\x82", "cut short "},
        {"cut before ascii \xE2\x82x", "cut before ascii x"},
        {"cut before a whole one \xE2\x82\xE2\x82\xAC", "cut before a whole one \xE2\x82\xAC"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(drop_invalid_utf8(bytes), text) << text;
    }
}

TEST(LossyText, UndecodableBytesCanBeReplacedInstead) {
    const std::string mark = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"Привет \xF0\x9F\x98\x80", "Привет \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + mark + "b"},
        {"cut short \xE2\x82", "cut short " + mark + mark},
        {"overlong \xC0\xAF/", "overlong " + mark + mark + "/"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(replace_invalid_utf8(bytes), text) << text;
    }
}

TEST(LossyText, PrefixCountsCharactersNotBytes) {
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"abc", 2, "ab"},
        {"abc", 5, "abc"},
        {"жжж", 2, "жж"},
        {"a\xF0\x9F\x98\x80"
         "b",
         2, "a\xF0\x9F\x98\x80"},
        {"ёж", 0, ""},
    };
    for (const auto& [text, count, prefix] : cases) {
        EXPECT_EQ(utf8_prefix(text, count), prefix) << text << " " << count;
    }
}

TEST(LossyText, MissingIsNothingOtherFailuresThrow) {
    test::TempDir dir;
    EXPECT_EQ(read_lossy_text(dir / "missing.txt"), std::nullopt);
    EXPECT_EQ(read_lossy_text(dir / "no-folder" / "missing.txt"), std::nullopt);

    test::write_text(dir / "file.txt", "a\xFFz");
    EXPECT_EQ(read_lossy_text(dir / "file.txt"), "az");
    EXPECT_EQ(read_file_if_present(dir / "file.txt"), "a\xFFz");

    fs::create_directories(dir / "folder");
    EXPECT_THROW(read_lossy_text(dir / "folder"), fs::filesystem_error);
}

}  // namespace
}  // namespace quillmar
