#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>

#include "core/archive.h"
#include "core/disk_space.h"
#include "core/parallel.h"
#include "core/user_error.h"
#include "provision/pack/staged_unpack.h"
#include "provision/test_archives.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFormat;
using test::ArchiveMember;
using Kind = ArchiveMember::Kind;

constexpr ArchiveFormat FORMATS[] = {ArchiveFormat::zip, ArchiveFormat::tar_gz};

const char* format_name(ArchiveFormat format) {
    return format == ArchiveFormat::zip ? "zip" : "tar.gz";
}

class SafeUnpackTest : public testing::Test {
  protected:
    test::TempDir temp;
    fs::path archive = temp / "pack.archive";
    fs::path dest = temp / "game";
    fs::path outside = temp / "outside";

    void SetUp() override { fs::create_directories(outside); }

    // Expects the refusal and that nothing at all was written.
    void expect_refused(ArchiveFormat format, std::vector<ArchiveMember> members, const std::string& label) {
        fs::remove_all(dest);
        fs::create_directories(dest);
        members.insert(members.begin(), ArchiveMember{"first.txt", Kind::file, "harmless"});
        test::write_archive(archive, format, members);
        try {
            safe_unpack(archive, dest);
            ADD_FAILURE() << label << " (" << format_name(format) << ") was extracted";
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), "Пакет содержит недопустимый путь.") << label;
        }
        EXPECT_TRUE(fs::is_empty(dest)) << label << " (" << format_name(format) << ")";
        EXPECT_TRUE(fs::is_empty(outside)) << label << " (" << format_name(format) << ")";
    }
};

TEST_F(SafeUnpackTest, ExtractsFilesFoldersAndInsideLinksOverwritingWhatIsThere) {
    for (auto format : FORMATS) {
        fs::remove_all(dest);
        test::write_text(dest / "config/b.txt", "old");
        test::write_text(dest / "worlds/keep.dat", "player's");
        test::write_archive(archive, format,
                            {{"mods/a.jar", Kind::file, "jar"},
                             {"./config/b.txt", Kind::file, "new"},
                             {"config/sub/../c.txt", Kind::file, "sub-then-parent stays inside"},
                             {"kubejs\\server.js", Kind::file, "backslash is a separator"},
                             {"mods/Ж-мод.jar", Kind::file, "cyrillic"},
                             {"./", Kind::folder},
                             {"empty/", Kind::folder},
                             {"config/link", Kind::symlink, "", "b.txt"},
                             {"legal/up", Kind::symlink, "", "../mods/a.jar"}});
        safe_unpack(archive, dest);
        SCOPED_TRACE(format_name(format));
        EXPECT_EQ(test::read_text(dest / "mods/a.jar"), "jar");
        EXPECT_EQ(test::read_text(dest / "config/b.txt"), "new");
        EXPECT_EQ(test::read_text(dest / "config/c.txt"), "sub-then-parent stays inside");
        EXPECT_EQ(test::read_text(dest / "kubejs/server.js"), "backslash is a separator");
        EXPECT_EQ(test::read_text(dest / u8"mods/Ж-мод.jar"), "cyrillic");
        EXPECT_EQ(test::read_text(dest / "worlds/keep.dat"), "player's");
        EXPECT_TRUE(fs::is_directory(dest / "empty"));
        EXPECT_EQ(fs::read_symlink(dest / "config/link"), "b.txt");
        EXPECT_EQ(test::read_text(dest / "legal/up"), "jar");
    }
}

TEST_F(SafeUnpackTest, TarHardLinkInsideIsExtracted) {
    test::write_archive(archive, ArchiveFormat::tar_gz,
                        {{"lib/a.so", Kind::file, "code"}, {"lib/b.so", Kind::hardlink, "", "lib/a.so"}});
    safe_unpack(archive, dest);
    EXPECT_EQ(test::read_text(dest / "lib/b.so"), "code");
    EXPECT_EQ(fs::hard_link_count(dest / "lib/a.so"), 2u);
}

TEST_F(SafeUnpackTest, RefusesTheWholeArchiveWhenOneMemberLeadsOutside) {
    const std::string absolute = (outside / "evil.txt").string();
    const std::vector<std::pair<std::string, std::vector<ArchiveMember>>> cases = {
        {"parent step", {{"../outside/evil.txt", Kind::file, "x"}}},
        {"parent steps after a folder", {{"mods/../../outside/evil.txt", Kind::file, "x"}}},
        {"absolute name", {{absolute, Kind::file, "x"}}},
        {"drive letter", {{"C:/evil.txt", Kind::file, "x"}}},
        {"drive-relative", {{"C:evil.txt", Kind::file, "x"}}},
        {"backslash parent steps", {{"mods\\..\\..\\outside\\evil.txt", Kind::file, "x"}}},
        {"leading backslash", {{"\\outside\\evil.txt", Kind::file, "x"}}},
        {"symlink climbing out", {{"mods/link", Kind::symlink, "", "../../outside"}}},
        {"absolute symlink", {{"link", Kind::symlink, "", outside.string()}}},
        {"symlink through another link",
         {{"here", Kind::symlink, "", "."}, {"x", Kind::symlink, "", "here/../outside"}}},
        {"file written through an archive link",
         {{"mods", Kind::symlink, "", "config"}, {"mods/a.jar", Kind::file, "x"}}},
        {"a file named as the destination itself", {{"mods/..", Kind::file, "x"}}},
    };
    for (auto format : FORMATS)
        for (const auto& [label, members] : cases)
            expect_refused(format, members, label);
}

TEST_F(SafeUnpackTest, RefusesHardLinksOutsideAndSpecialFiles) {
    const std::vector<std::pair<std::string, std::vector<ArchiveMember>>> cases = {
        {"hard link climbing out", {{"lib/a.so", Kind::hardlink, "", "../outside/secret"}}},
        {"hard link to an absolute path", {{"lib/a.so", Kind::hardlink, "", (outside / "secret").string()}}},
        // a second name for the link, in a folder from which its target leads out (found by fuzzing)
        {"hard link to the archive's own link",
         {{"lib/up", Kind::symlink, "", "../first.txt"}, {"h", Kind::hardlink, "", "lib/up"}}},
        {"character device", {{"dev/tty", Kind::device}}},
        {"named pipe", {{"pipe", Kind::fifo}}},
    };
    for (const auto& [label, members] : cases)
        expect_refused(ArchiveFormat::tar_gz, members, label);
}

TEST_F(SafeUnpackTest, RefusesMembersThatWouldGoThroughALinkOnDisk) {
    for (auto format : FORMATS) {
        fs::remove_all(dest);
        fs::create_directories(dest);
        fs::create_directory_symlink(outside, dest / "mods");
        test::write_archive(archive, format,
                            {{"config/a.txt", Kind::file, "x"}, {"mods/a.jar", Kind::file, "x"}});
        EXPECT_THROW(safe_unpack(archive, dest), UserError) << format_name(format);
        EXPECT_FALSE(fs::exists(dest / "config")) << format_name(format);
        EXPECT_TRUE(fs::is_empty(outside)) << format_name(format);
    }
    // A hard link to a link on disk would be a new name for the way out.
    fs::remove_all(dest);
    fs::create_directories(dest);
    test::write_text(outside / "secret", "player's");
    fs::create_symlink(outside / "secret", dest / "linked");
    test::write_archive(archive, ArchiveFormat::tar_gz, {{"h", Kind::hardlink, "", "linked"}});
    EXPECT_THROW(safe_unpack(archive, dest), UserError);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dest / "h")));
}

// A bomb is counted by what it really expands to, not by what its headers claim.
TEST_F(SafeUnpackTest, ArchivesLargerThanTheirLimitsAreRefused) {
    const std::vector<ArchiveMember> members = {
        {"a.txt", Kind::file, std::string(6000, 'a')}, {"b.txt", Kind::file, "b"}, {"c", Kind::folder}};
    const struct {
        ArchiveLimits limits;
        bool refused;
    } cases[] = {
        {{3, 6001}, false},
        {{2, 1 << 20}, true},
        {{3, 6000}, true},
    };
    for (ArchiveFormat format : FORMATS) {
        test::write_archive(archive, format, members);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format_name(format)) + " " + std::to_string(c.limits.max_members) + " " +
                         std::to_string(c.limits.max_bytes));
            fs::remove_all(dest);
            try {
                safe_unpack(archive, dest, c.limits);
                EXPECT_FALSE(c.refused);
                EXPECT_EQ(fs::file_size(dest / "a.txt"), 6000u);
            } catch (const UserError& error) {
                EXPECT_TRUE(c.refused) << error.what();
                EXPECT_STREQ(error.what(), ARCHIVE_TOO_LARGE);
            }
        }
    }
}

// Unpacked over a folder in use, an archive touches nothing there until all of it is out: a stop
// at any member, or a refusal, leaves the folder as it was and no staging folder behind. Once
// through, members are moved over what was there and the rest is kept.
TEST_F(SafeUnpackTest, AStagedUnpackChangesNothingUntilItIsWhole) {
    const std::vector<ArchiveMember> members = {{"mods/", Kind::folder},
                                                {"mods/a.jar", Kind::file, "new a"},
                                                {"config/b.txt", Kind::file, "new b"},
                                                {"config/link", Kind::symlink, "", "b.txt"},
                                                {"lib/c.so", Kind::file, "code"}};
    for (ArchiveFormat format : FORMATS) {
        SCOPED_TRACE(format_name(format));
        fs::remove_all(dest);
        test::write_text(dest / "mods/a.jar", "old a");
        test::write_text(dest / "config/b.txt", "player's b");
        test::write_text(dest / "saves/w.dat", "world");
        test::write_archive(archive, format, members);
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::recursive_directory_iterator(dest))
                names.push_back(entry.path().lexically_relative(dest).generic_string() + "=" +
                                (entry.is_regular_file() ? test::read_text(entry.path()) : ""));
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto before = listing();

        for (std::uint64_t stop_after = 1; stop_after <= members.size(); ++stop_after) {
            std::stop_source stop;
            std::vector<std::uint64_t> seen;
            const UnpackWatch watch{stop.get_token(), [&](std::uint64_t done, std::uint64_t total) {
                                        EXPECT_EQ(total, members.size());
                                        seen.push_back(done);
                                        if (done == stop_after)
                                            stop.request_stop();
                                    }};
            try {
                unpack_over(archive, dest, watch);
                ADD_FAILURE() << "not stopped after " << stop_after;
            } catch (const UserError& error) {
                EXPECT_STREQ(error.what(), RUN_ABANDONED);
            }
            EXPECT_EQ(seen.back(), stop_after);
            EXPECT_EQ(listing(), before) << "stopped after " << stop_after;
        }

        std::vector<ArchiveMember> unsafe = members;
        unsafe.push_back({"../outside.txt", Kind::file, "escape"});
        test::write_archive(archive, format, unsafe);
        EXPECT_THROW(unpack_over(archive, dest), UserError);
        EXPECT_EQ(listing(), before) << "refused";

        test::write_archive(archive, format, members);
        std::vector<std::uint64_t> seen;
        unpack_over(archive, dest, {{}, [&](std::uint64_t done, std::uint64_t) { seen.push_back(done); }});
        EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(test::read_text(dest / "mods/a.jar"), "new a");
        EXPECT_EQ(test::read_text(dest / "config/b.txt"), "new b");
        EXPECT_EQ(fs::read_symlink(dest / "config/link"), "b.txt");
        EXPECT_EQ(test::read_text(dest / "lib/c.so"), "code");
        EXPECT_EQ(test::read_text(dest / "saves/w.dat"), "world");
        for (const auto& entry : fs::directory_iterator(dest))
            EXPECT_FALSE(entry.path().filename().string().starts_with(UNPACK_STAGING_PREFIX)) << entry.path();
    }
}

// An archive may bring the pack's files, never the launcher's own: refused whole, the folder
// as it was.
TEST_F(SafeUnpackTest, AnArchiveCarryingTheLaunchersOwnFilesIsRefusedWhole) {
    const char* launchers[] = {".quillmar.lock",
                               "config/vexomauth/public-key.pem",
                               ".QUILLMAR_PACK.json",
                               ".quillmar_client_defaults",
                               "config/quillmar-local/session.json",
                               "mods/big.jar.resume.json"};
    for (ArchiveFormat format : FORMATS) {
        for (const char* path : launchers) {
            SCOPED_TRACE(std::string(format_name(format)) + " " + path);
            fs::remove_all(dest);
            test::write_text(dest / "config/vexomauth/public-key.pem", "the launcher's key");
            test::write_archive(archive, format,
                                {{"mods/a.jar", Kind::file, "jar"}, {path, Kind::file, "forged"}});
            try {
                unpack_over(archive, dest);
                ADD_FAILURE() << "taken";
            } catch (const UserError& error) {
                EXPECT_STREQ(error.what(), UNSAFE_ARCHIVE_PATH);
            }
            EXPECT_FALSE(fs::exists(dest / "mods/a.jar"));
            EXPECT_EQ(test::read_text(dest / "config/vexomauth/public-key.pem"), "the launcher's key");
        }
    }
}

// libarchive reports a failed write() as a warning and finishes the member at its full size,
// with holes: a full disk once left zeroed configs that the record then vouched for.
TEST_F(SafeUnpackTest, AFullDiskFailsTheUnpackInRussianAndChangesNothing) {
    test::SmallDisk disk(temp / "disk", 256 << 10);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path game = disk.path() / "game";
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + (i * 7919 + i / 13) % 26);
    for (ArchiveFormat format : FORMATS) {
        SCOPED_TRACE(format_name(format));
        fs::remove_all(game);
        test::write_text(game / "config/b.txt", "player's b");
        test::write_archive(archive, format,
                            {{"config/a.toml", Kind::file, "small"}, {"config/b.txt", Kind::file, big}});
        for (auto unpack : {+[](const fs::path&from, const fs::path&to) { unpack_over(from, to); },
                            +[](const fs::path&from, const fs::path&to) { safe_unpack(from, to); }}) {
            try {
                unpack(archive, game);
                ADD_FAILURE() << "a member cut short by a full disk was taken as written";
            } catch (const UserError& error) {
                EXPECT_STREQ(error.what(), DISK_FULL);
                EXPECT_EQ(error.kind(), ErrorKind::disk);
            }
        }
        EXPECT_NE(test::read_text(game / "config/b.txt"), big);
        for (const auto& entry : fs::directory_iterator(game))
            EXPECT_FALSE(entry.path().filename().string().starts_with(UNPACK_STAGING_PREFIX)) << entry.path();
    }
}

TEST_F(SafeUnpackTest, UnreadableArchiveFailsWithTheLibrarysText) {
    test::write_text(archive, "not an archive at all");
    try {
        safe_unpack(archive, dest);
        ADD_FAILURE() << "no failure";
    } catch (const UserError&) {
        ADD_FAILURE() << "a broken archive is not an unsafe one";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("archive"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace quillmar
