#include "provision/pack/launcher_files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

// After the player cancelled, what a stopped download kept to resume from goes with the stale
// temporaries; the player's files, the game's own folders and whatever a link leads to stay.
TEST(DiscardPartialDownloads, TakesResumeStateAndTemporariesAndNothingElse) {
    test::TempDir temp;
    const fs::path game = temp / "game";
    const char* gone[] = {
        "mods/big.jar.resume",      "mods/big.jar.resume.json", "mods/big.jar.abcdefabcdef.part",
        "libraries/x/y.jar.resume", "options.txt.tmp-4",        ".quillmar-unpack-1f2e/mods/a.jar",
    };
    const char* kept[] = {
        "mods/big.jar",
        "mods/notes.resume.txt",
        "saves/World/level.dat.resume",  // the game's own folder is not looked into
        "config/a.toml",
    };
    for (const char* path : gone)
        test::write_text(game / path, "left by a stopped run");
    for (const char* path : kept)
        test::write_text(game / path, "keep");
    test::write_text(temp / "elsewhere/far.jar.resume", "not the game folder's");
    fs::create_directory_symlink(temp / "elsewhere", game / "linked");

    discard_partial_downloads(game);

    for (const char* path : gone)
        EXPECT_FALSE(fs::exists(game / path)) << path;
    EXPECT_FALSE(fs::exists(game / ".quillmar-unpack-1f2e"));
    for (const char* path : kept)
        EXPECT_EQ(test::read_text(game / path), "keep") << path;
    EXPECT_TRUE(fs::exists(temp / "elsewhere/far.jar.resume"));

    // The sweep of every sync keeps resume state for the next attempt.
    test::write_text(game / "mods/big.jar.resume", "bytes");
    test::write_text(game / "mods/big.jar.resume.json", "{}");
    sweep_stale_temporaries(game);
    EXPECT_TRUE(fs::exists(game / "mods/big.jar.resume"));
    EXPECT_TRUE(fs::exists(game / "mods/big.jar.resume.json"));
}

}  // namespace
}  // namespace quillmar
