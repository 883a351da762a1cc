/*
 * Reads small archives back through ArchiveReader, whose next() steps to a member and whose read()
 * returns the bytes of the member just reached. The fixture supplies one path and one member list,
 * which each test writes out in the format it needs. The tests check order and content, the
 * ceilings on members and bytes, and the error for a file that is no archive.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/archive.h"
#include "core/user_error.h"
#include "provision/test_archives.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

using test::ArchiveFormat;
using test::ArchiveMember;
using Kind = ArchiveMember::Kind;

class ArchiveReading : public testing::Test {
  protected:
    test::TempDir temp;
    // Built from temp, so it must stay declared after it. The extension names no format, which
    // leaves the reader to tell zip from tar.gz by the bytes.
    std::filesystem::path archive = temp / "members.archive";

    const std::vector<ArchiveMember> members{
        {"META-INF/", Kind::folder},
        {"META-INF/MANIFEST.MF", Kind::file, "Main-Class: a.B\n"},
        {"a/Б.class", Kind::file, std::string(3000, 'x')},
    };
};

TEST_F(ArchiveReading, MembersInOrderWithTheirBytesInBothFormats) {
    for (ArchiveFormat format : {ArchiveFormat::zip, ArchiveFormat::tar_gz}) {
        test::write_archive(archive, format, members);
        ArchiveReader reader(archive);
        std::vector<std::pair<std::string, bool>> seen;
        std::string bytes;
        while (auto member = reader.next()) {
            seen.emplace_back(member->name, member->regular_file);
            // read() belongs to the current member, so it has to be called before the next next().
            if (member->name == "a/Б.class")
                bytes = reader.read();
        }
        EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                            {"META-INF/", false}, {"META-INF/MANIFEST.MF", true}, {"a/Б.class", true}}));
        EXPECT_EQ(bytes, std::string(3000, 'x'));
    }
}

// The ceilings hold whatever the headers claim: members are counted as met, bytes as read.
TEST_F(ArchiveReading, PastItsCeilingsAnArchiveIsRefused) {
    test::write_archive(archive, ArchiveFormat::zip, members);
    // The folder counts as a member, which makes three. The bytes are 16 for the manifest and 3000
    // for the class, 3016 together, so a limit of 3015 is passed by a single byte.
    const struct {
        ArchiveLimits limits;
        bool refused;
    } cases[] = {
        {{3, 4000}, false},
        {{2, 4000}, true},  // a third member
        {{3, 3015}, true},  // the manifest and most of the class
    };
    for (const auto& c : cases) {
        ArchiveReader reader(archive, c.limits);
        bool refused = false;
        try {
            // Reading stays inside the try along with stepping, because the member limit shows up
            // in next() and the byte limit in read().
            while (auto member = reader.next())
                if (member->regular_file)
                    reader.read();
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), ARCHIVE_TOO_LARGE);
            refused = true;
        }
        EXPECT_EQ(refused, c.refused)
            << c.limits.max_members << " members, " << c.limits.max_bytes << " bytes";
    }
}

TEST_F(ArchiveReading, NotAnArchiveNamesItsPath) {
    std::ofstream(archive) << "plain text";
    try {
        // The error may come from opening or from the first step, so both are inside the try.
        ArchiveReader reader(archive);
        while (reader.next()) {
        }
        ADD_FAILURE() << "read as an archive";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("members.archive"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace quillmar
