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
        "mods/big.jar.resume",
        "mods/big.jar.resume.json",
        "mods/big.jar.abcdefabcdef.part",
        "libraries/x/y.jar.resume",
        "options.txt.tmp-00012345678901234567",
        ".quillmar-unpack-1f2e/mods/a.jar",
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

// Only names the launcher gives its temporaries go: a player's files that merely end like one
// stay, at every sync and after a cancel alike.
TEST(SweepStaleTemporaries, TakesTheLaunchersTemporariesAndNoPlayersFile) {
    const char* launchers[] = {
        "options.txt.tmp-18446744073709551615",         // the writer's, twenty digits
        "config/a.toml.tmp-004411223344556677",         // and as older launchers named it
        "mods/a.jar.0123456789ab.part",                 // a download's
        "versions/1.20.1-forge/1.20.1-forge.jar.part",  // the Forge step's copy of the client jar
    };
    const char* players[] = {
        "config/notes.part",
        "resourcepacks/Faithful.zip.part",
        "schematics/castle.part",
        "config/backup.tmp-2",
        "config/x.tmp-",
        "mods/a.jar.0123456789.part",
        "versions/1.20.1/other.jar.part",
        "config/a.toml.tmp-123456789012345678901",
    };
    for (const bool after_cancel : {false, true}) {
        SCOPED_TRACE(after_cancel ? "after a cancel" : "at a sync");
        test::TempDir temp;
        const fs::path game = temp / "game";
        for (const char* path : launchers)
            test::write_text(game / path, "left by a run");
        for (const char* path : players)
            test::write_text(game / path, "the player's");
        after_cancel ? discard_partial_downloads(game) : sweep_stale_temporaries(game);
        for (const char* path : launchers)
            EXPECT_FALSE(fs::exists(game / path)) << path;
        for (const char* path : players)
            EXPECT_TRUE(fs::exists(game / path)) << path;
    }
}

}  // namespace
}  // namespace quillmar
