/*
 * Checks how installed versions are found and loaded from a temporary game folder. Tests lay out
 * version files with put(), then either list the folder or load one id with its ancestors merged
 * in. Listing passes over entries it can't use, while loading reports a missing or circular
 * ancestor as a UserError with a text for the player.
 */
#include <gtest/gtest.h>

#include "core/user_error.h"
#include "gamelib/version_store.h"
#include "support/temp_dir.h"

namespace quillmar::gamelib {
namespace {

class VersionStore : public testing::Test {
  protected:
    test::TempDir game;

    // The folder and the file share one name, while the id inside the JSON is given separately, so
    // a test can make the two disagree.
    void put(const std::string& folder, const std::string& json) {
        test::write_text(game / ("versions/" + folder + "/" + folder + ".json"), json);
    }
};

TEST_F(VersionStore, ListsOnlyVersionsThatNameThemselves) {
    put("1.20.1", R"({"id": "1.20.1", "type": "release"})");
    put("1.20.1-forge-47.4.20", R"({"id": "1.20.1-forge-47.4.20", "inheritsFrom": "1.20.1"})");
    put("renamed", R"({"id": "something-else"})");
    // The raw string ends before any closing brace, so this is JSON that doesn't parse.
    put("broken", R"({"id": "broken")");
    put("array", R"(["id"])");
    // found by fuzzing: members of another type escaped as JSON type errors
    put("numbered", R"({"id": 5})");
    // Only the id decides whether a version is listed. The members of the wrong type read as empty
    // strings, so the version also loads as one without a parent.
    put("odd-members", R"({"id": "odd-members", "inheritsFrom": 7, "type": null})");
    // Neither a folder without its JSON nor a JSON file lying directly in versions counts as a
    // version.
    std::filesystem::create_directories(game / "versions/empty");
    test::write_text(game / "versions/stray.json", "{}");

    // The checks by index need a fixed order, here ascending by id; walking a directory promises
    // none.
    const auto versions = list_installed_versions(game.path());
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[0].id, "1.20.1");
    EXPECT_EQ(versions[0].type, "release");
    EXPECT_EQ(versions[1].id, "1.20.1-forge-47.4.20");
    EXPECT_EQ(versions[1].inherits_from, "1.20.1");
    EXPECT_EQ(versions[2].id, "odd-members");
    EXPECT_EQ(versions[2].inherits_from, "");
    EXPECT_EQ(versions[2].type, "");
    EXPECT_EQ(load_merged_version(game.path(), "odd-members")["id"], "odd-members");
}

TEST_F(VersionStore, NothingInstalledIsAnEmptyList) {
    EXPECT_TRUE(list_installed_versions(game.path()).empty());
    EXPECT_TRUE(list_installed_versions(game / "no-such-folder").empty());
}

// Each child goes in front of its parent, so the libraries come out as top, mid, base. The nearest
// mainClass wins, and `type` comes down from two levels up because neither mid nor top sets it.
TEST_F(VersionStore, ChainIsMergedFromTheRoot) {
    put("base",
        R"({"id": "base", "mainClass": "Base", "libraries": [{"name": "a:base:1"}], "type": "release"})");
    put("mid", R"({"id": "mid", "inheritsFrom": "base", "libraries": [{"name": "a:mid:1"}]})");
    put("top",
        R"({"id": "top", "inheritsFrom": "mid", "mainClass": "Top", "libraries": [{"name": "a:top:1"}]})");
    const Json merged = load_merged_version(game.path(), "top");
    EXPECT_EQ(merged["id"], "top");
    EXPECT_EQ(merged["mainClass"], "Top");
    EXPECT_EQ(merged["type"], "release");
    ASSERT_EQ(merged["libraries"].size(), 3u);
    EXPECT_EQ(merged["libraries"][0]["name"], "a:top:1");
    EXPECT_EQ(merged["libraries"][2]["name"], "a:base:1");
}

// A missing parent is reported under its own name: asking for orphan names gone. The loop goes
// from loop-a to loop-b and back, and has to end in an error instead of endless loading. A path
// outside the folder gets the same answer as an id that isn't installed.
TEST_F(VersionStore, BrokenChainsFailWithTheirReason) {
    put("orphan", R"({"id": "orphan", "inheritsFrom": "gone"})");
    put("loop-a", R"({"id": "loop-a", "inheritsFrom": "loop-b"})");
    put("loop-b", R"({"id": "loop-b", "inheritsFrom": "loop-a"})");
    const std::pair<const char*, const char*> cases[] = {
        {"orphan", "Версия gone не установлена."},
        {"missing", "Версия missing не установлена."},
        {"loop-a", "Версия loop-a наследует сама себя."},
        {"../escape", "Версия ../escape не установлена."},
    };
    for (const auto& [id, message] : cases) {
        try {
            load_merged_version(game.path(), id);
            // Reached only if loading succeeds. An exception of another type isn't caught below
            // and fails the test as well.
            ADD_FAILURE() << id;
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// An id becomes a folder name and a file name, so separators, dot-only names, a drive prefix and
// white space are refused, as is the empty id.
TEST(VersionId, SafeIdsOnly) {
    for (const char* id : {"1.20.1", "1.20.1-forge-47.4.20", "23w13a_or_b", "1.7.10+x"})
        EXPECT_TRUE(is_safe_version_id(id)) << id;
    for (const char* id : {"", ".", "..", "a/b", "a\\b", "C:", "a b", "a\nb"})
        EXPECT_FALSE(is_safe_version_id(id)) << id;
}

}  // namespace
}  // namespace quillmar::gamelib
