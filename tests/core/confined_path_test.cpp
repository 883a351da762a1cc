/*
 * Checks which relative paths are accepted as staying inside a folder, and that joining one that
 * isn't throws.
 */
#include <gtest/gtest.h>

#include "core/confined_path.h"
#include "core/user_error.h"

namespace quillmar {
namespace {

TEST(RelativePath, KeepsInsideItsFolder) {
    // Dots are harmless inside a name: only a component that is exactly one or two dots is
    // refused.
    const char* safe[] = {"a", "a/b/c.jar", "META-INF/", "org/lwjgl/liblwjgl.so", "x..y/z", "..a", "a/.b"};
    for (const char* path : safe)
        EXPECT_TRUE(is_plain_relative_path(path)) << path;
    // Backslashes and colons are refused on every platform, so a path gets the same answer where
    // they separate folders or name a drive.
    const char* unsafe[] = {"",      "/",    "/etc/passwd", "../x",  "a/../../x", "a/..",
                            "./a",   "a//b", "a\\b",        "..\\x", "C:/x",      "C:x",
                            "a/b:c", "a\nb", "a/./b",       "..",    "//server/x"};
    for (const char* path : unsafe)
        EXPECT_FALSE(is_plain_relative_path(path)) << path;
}

TEST(RelativePath, ConfinedPathJoinsOrRefuses) {
    EXPECT_EQ(confined_path("/games", "libraries/a.jar"), std::filesystem::path("/games/libraries/a.jar"));
    // The closing slash is accepted but does not survive the join.
    EXPECT_EQ(confined_path("/games", "natives/"), std::filesystem::path("/games/natives"));
    EXPECT_THROW(confined_path("/games", "../evil"), UserError);
}

}  // namespace
}  // namespace quillmar
