#include <gtest/gtest.h>

#include "core/hashing.h"
#include "core/user_error.h"
#include "provision/pack/pack_files.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

class PackFilesTest : public testing::Test {
  protected:
    test::TempDir temp;
    fs::path file = temp / "mods/a.jar";
    const std::string digest = sha256_hex("original");

    void SetUp() override { test::write_text(file, "original"); }
};

TEST_F(PackFilesTest, StatSignatureHasSizeAndNanosecondTime) {
    const auto when =
        fs::file_time_type(std::chrono::seconds(1'700'000'000) + std::chrono::nanoseconds(123456789));
    fs::last_write_time(file, when);
    const auto sig = file_stat_sig(file);
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->size, 8);
    EXPECT_EQ(sig->mtime_ns, file_stat_sig(file)->mtime_ns);
    EXPECT_EQ(sig->mtime_ns % 1'000'000'000, 123456789);
    EXPECT_FALSE(file_stat_sig(temp / "missing"));
    EXPECT_FALSE(file_stat_sig(temp / "mods")) << "a folder is not a pack file";
}

TEST_F(PackFilesTest, FingerprintSparesHashingOnlyWhenDigestSizeAndTimeAllMatch) {
    const PackFileFingerprint recorded = pack_file_fingerprint(file, digest);
    const auto when = fs::last_write_time(file);
    // Same size, same time, other bytes: the fingerprint is trusted, by design.
    test::write_text(file, "tampered");
    fs::last_write_time(file, when);

    struct Case {
        const char* label;
        std::optional<PackFileFingerprint> fingerprint;
        bool matches;
    };
    PackFileFingerprint other_time = recorded;
    other_time.mtime_ns += 1;
    PackFileFingerprint other_size = recorded;
    other_size.size += 1;
    PackFileFingerprint other_digest = recorded;
    other_digest.sha256 = sha256_hex("something else");
    const Case cases[] = {
        {"full match", recorded, true},
        {"time differs: hashed", other_time, false},
        {"size differs: hashed", other_size, false},
        {"recorded for another digest: hashed", other_digest, false},
        {"no fingerprint: hashed", std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pack_file_matches(file, digest, c.fingerprint), c.matches) << c.label;

    PackFileFingerprint capitals = recorded;
    for (char& c : capitals.sha256)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(pack_file_matches(file, digest, capitals)) << "the recorded digest is compared in lower case";
    EXPECT_TRUE(pack_file_matches(file, sha256_hex("tampered"), std::nullopt))
        << "hashing sees the real bytes";
}

TEST_F(PackFilesTest, MissingFilesAndMalformedDigestsNeverMatch) {
    EXPECT_FALSE(pack_file_matches(temp / "missing.jar", digest, std::nullopt));
    EXPECT_FALSE(pack_file_matches(file, digest.substr(1), std::nullopt));
    EXPECT_EQ(pack_file_fingerprint(temp / "missing.jar", "ABC"), (PackFileFingerprint{"abc", 0, 0}));
    const PackFileFingerprint present = pack_file_fingerprint(file, digest);
    EXPECT_EQ(present.size, 8);
    EXPECT_EQ(present.mtime_ns, file_stat_sig(file)->mtime_ns);
}

TEST_F(PackFilesTest, PatchPathsStayInsideTheGameFolder) {
    const fs::path game = temp / "game";
    fs::create_directories(game / "config");
    fs::create_directories(temp / "elsewhere");
    fs::create_directory_symlink(temp / "elsewhere", game / "linked");
    fs::create_directory_symlink(game / "config", game / "inner");
    fs::create_directory_symlink("loop", game / "loop");
    // A folder of plain files with one link among them: the link alone leads out.
    for (const char* name : {"config/a.toml", "config/z.toml"})
        test::write_text(game / name, "x");
    test::write_text(temp / "elsewhere/x.toml", "outside");
    fs::create_symlink(temp / "elsewhere/x.toml", game / "config/leak.toml");
    const fs::path root = fs::canonical(game);

    const std::pair<const char*, const char*> inside[] = {
        {"mods/a.jar", "mods/a.jar"},       {"mods/../config/b.toml", "config/b.toml"},
        {"./mods//c.jar", "mods/c.jar"},    {"mods\\d.jar", "mods/d.jar"},
        {"inner/e.toml", "config/e.toml"},  // a link that stays inside is followed
        {"config/z.toml", "config/z.toml"}, {"config/new.toml", "config/new.toml"},
    };
    for (const auto& [relative, expected] : inside)
        EXPECT_EQ(safe_patch_path(game, relative), root / expected) << relative;
    const std::string longest = "config/" + std::string(251, 'o') + ".cfg";
    EXPECT_EQ(safe_patch_path(game, longest), root / longest);

    const std::string absolute = (temp / "elsewhere/x.jar").string();
    // Paths the file system can't follow to their end can't be shown to stay inside either: a
    // name longer than it allows (found by fuzzing) and a loop of links.
    // Refused whether or not its folder exists: what lookup reports differs between file systems.
    const std::string too_long = "mods/" + std::string(252, 'o') + ".jar";
    for (const std::string escaping :
         {"../x.jar", "mods/../../x.jar", "..\\x.jar", absolute.c_str(), "/etc/passwd", "\\x.jar", "C:/x.jar",
          "C:x.jar", "linked/x.jar", too_long.c_str(), "loop", "loop/x.jar", "config/leak.toml",
          "inner/leak.toml"}) {
        try {
            safe_patch_path(game, escaping);
            ADD_FAILURE() << escaping << " was accepted";
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), "patch path escapes game directory") << escaping;
        }
    }
}

}  // namespace
}  // namespace quillmar
