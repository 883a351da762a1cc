#include "provision/lossy_text.h"
#include "core/utf8.h"

#include <gtest/gtest.h>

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
