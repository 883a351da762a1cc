/*
 * Pins down how merge_versions lays a child version's JSON over its parent's to give one document.
 * The fixture tests use vanilla 1.20.1 with a Forge version on top of it; a small inline pair
 * covers what those two don't show. A child's non-empty value wins and the parent fills the gaps,
 * but lists are joined instead: libraries with the child's first, arguments with the parent's
 * first.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "gamelib/version_merge.h"

namespace quillmar::gamelib {
namespace {

// Members are initialised in the order they are declared, so `merged` has to stay below the two
// documents it is made from.
class ForgeMerge : public testing::Test {
  protected:
    const Json vanilla = test::fixture_json("minecraft/versions/1.20.1.json");
    const Json forge = test::fixture_json("forge/1.20.1-47.4.20/version.json");
    const Json merged = merge_versions(vanilla, forge);
};

TEST_F(ForgeMerge, ChildScalarsWinAndTheParentFillsTheRest) {
    EXPECT_EQ(merged["id"], "1.20.1-forge-47.4.20");
    EXPECT_EQ(merged["mainClass"], "cpw.mods.bootstraplauncher.BootstrapLauncher");
    EXPECT_EQ(merged["time"], forge["time"]);
    EXPECT_EQ(merged["assetIndex"], vanilla["assetIndex"]);
    EXPECT_EQ(merged["assets"], "5");
    EXPECT_EQ(merged["downloads"], vanilla["downloads"]);
    EXPECT_EQ(merged["javaVersion"]["majorVersion"], 17);
    EXPECT_FALSE(merged.contains("inheritsFrom"));
}

// Forge ships "logging": {}; taking that as present would lose the log configuration.
TEST_F(ForgeMerge, EmptyLoggingKeepsTheParents) {
    ASSERT_TRUE(forge["logging"].empty());
    EXPECT_EQ(merged["logging"], vanilla["logging"]);
}

// The lists are joined without dropping entries: 29 + 88 = 117, so the child's libraries take
// indexes 0 to 28 and the parent's first one lands at 29.
TEST_F(ForgeMerge, LibrariesChildFirstArgumentsParentFirst) {
    ASSERT_EQ(forge["libraries"].size(), 29u);
    ASSERT_EQ(vanilla["libraries"].size(), 88u);
    ASSERT_EQ(merged["libraries"].size(), 117u);
    EXPECT_EQ(merged["libraries"][0], forge["libraries"][0]);
    EXPECT_EQ(merged["libraries"][29], vanilla["libraries"][0]);

    const Json& game = merged["arguments"]["game"];
    // The parent's length doubles as the index of the child's first argument, as the parent's list
    // comes first.
    const size_t vanilla_game = vanilla["arguments"]["game"].size();
    EXPECT_EQ(game.size(), vanilla_game + 10);
    EXPECT_EQ(game[0], "--username");
    EXPECT_EQ(game[vanilla_game], "--launchTarget");
    EXPECT_EQ(game[vanilla_game + 1], "forgeclient");

    const Json& jvm = merged["arguments"]["jvm"];
    const size_t vanilla_jvm = vanilla["arguments"]["jvm"].size();
    // Vanilla's own list ends with the class path option and its value. Both have to stay together
    // ahead of Forge's first option, or "-cp" would take something else as its value.
    EXPECT_EQ(jvm[vanilla_jvm - 2], "-cp");
    EXPECT_EQ(jvm[vanilla_jvm - 1], "${classpath}");
    EXPECT_EQ(jvm[vanilla_jvm], "-Djava.net.preferIPv6Addresses=system");
    EXPECT_EQ(jvm.back(), "jdk.naming.dns/com.sun.jndi.dns=java.naming");
}

// Here the child's logging has content, so it wins, unlike Forge's empty object above. The child
// has no libraries, which leaves the parent's single entry, and "arguments" must not be invented
// when both sides use the old string form.
TEST(VersionMerge, PresentChildObjectsAndStringsReplaceTheParents) {
    const Json parent =
        Json::parse(R"({"id": "p", "logging": {"client": {"argument": "a"}}, "minecraftArguments": "--x",
                                        "libraries": [{"name": "p:p:1"}], "type": "release"})");
    const Json child =
        Json::parse(R"({"id": "c", "inheritsFrom": "p", "logging": {"client": {"argument": "b"}},
                                       "minecraftArguments": "--y", "type": "", "jar": "p"})");
    const Json merged = merge_versions(parent, child);
    EXPECT_EQ(merged["logging"]["client"]["argument"], "b");
    EXPECT_EQ(merged["minecraftArguments"], "--y");
    EXPECT_EQ(merged["type"], "release") << "an empty child value counts as absent";
    EXPECT_EQ(merged["jar"], "p");
    EXPECT_EQ(merged["libraries"].size(), 1u);
    EXPECT_FALSE(merged.contains("arguments")) << "neither had the new form";
}

}  // namespace
}  // namespace quillmar::gamelib
