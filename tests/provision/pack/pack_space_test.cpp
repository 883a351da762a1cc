#include "provision/pack/pack_space.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/hashing.h"
#include "provision/pack/pack_files.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
const std::string API = "https://api.quillmar.test";

class PackSpaceTest : public testing::Test {
  protected:
    test::TempDir temp;
    fs::path game = temp / "game";
    PackRecord record;

    void SetUp() override { fs::create_directories(game); }

    static PackFileEntry entry(const std::string& path, std::uint64_t size, const std::string& body = "x") {
        return {path, "downloads/files/" + path, sha256_hex(body), size};
    }
    // The file in the folder with `body`, and its fingerprint in the record.
    void installed(const std::string& path, const std::string& body) {
        test::write_text(game / path, body);
        FingerprintMap files = record.files();
        files.set(path, pack_file_fingerprint(game / path, sha256_hex(body)));
        record.set_files(std::move(files));
    }
    std::uint64_t need(const PackMeta& meta) const { return pack_bytes_to_write(meta, record, game, API); }
};

TEST_F(PackSpaceTest, CountsTheListedSizeOfEachFileTheRecordDoesNotVouchFor) {
    installed("mods/kept.jar", "kept");
    installed("mods/touched.jar", "touched");
    fs::last_write_time(game / "mods/touched.jar",
                        fs::last_write_time(game / "mods/touched.jar") - std::chrono::hours(1));
    test::write_text(game / "mods/unrecorded.jar", "x");

    const struct {
        const char* name;
        PackFileEntry file;
        std::uint64_t counted;
    } cases[] = {
        {"missing", entry("mods/new.jar", 1000), 1000},
        {"vouched for by its fingerprint", entry("mods/kept.jar", 4, "kept"), 0},
        {"fingerprint of another time", entry("mods/touched.jar", 7, "touched"), 7},
        {"fingerprint of another digest", entry("mods/kept.jar", 4, "other"), 4},
        {"there but never recorded", entry("mods/unrecorded.jar", 1), 1},
        {"no size listed", entry("mods/unsized.jar", 0), 0},
        {"no usable address", {"mods/far.jar", "https://elsewhere.test/far.jar", sha256_hex("x"), 50}, 0},
        {"no digest", {"mods/bad.jar", "downloads/files/bad.jar", "", 50}, 0},
        {"a path that leaves the folder", entry("../outside.jar", 50), 0},
        {"one of the launcher's own files", entry(".quillmar_pack.json", 50), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(need({Json("v1"), std::nullopt, {c.file}}), c.counted) << c.name;

    EXPECT_EQ(need({Json("v1"), std::nullopt, {entry("mods/a.jar", 10), entry("./mods/a.jar", 10)}}), 10u)
        << "a file listed twice is written once";
}

// Sizes are the metadata's to claim: absurd ones stick at the top, never wrap round to little.
TEST_F(PackSpaceTest, HostileSizesNeverWrapRound) {
    EXPECT_EQ(need({Json("v1"), std::nullopt, {entry("a", MAX), entry("b", MAX), entry("c", 5)}}), MAX);
    EXPECT_EQ(need({Json("v1"), std::nullopt, {entry("a", MAX - 1), entry("b", 3)}}), MAX);
    const PackBootstrap huge{Json("b1"), "downloads/pack.zip", sha256_hex("zip"), MAX};
    EXPECT_EQ(need({Json("v1"), huge, {entry("a", 7)}}), MAX);
}

// An archive still to unpack is kept and unpacked: its size twice, or with what its files come to
// when that is more.
TEST_F(PackSpaceTest, AnArchiveToUnpackCountsTwiceOrWithItsFiles) {
    const PackBootstrap archive{Json("b2"), "downloads/pack.zip", sha256_hex("zip"), 300};
    const std::vector<PackFileEntry> small = {entry("a", 100)};
    const std::vector<PackFileEntry> large = {entry("a", 400), entry("b", 100)};
    EXPECT_EQ(need({Json("v1"), archive, small}), 600u);
    EXPECT_EQ(need({Json("v1"), archive, large}), 800u);

    record.set_bootstrap(Json("b2"));
    EXPECT_EQ(need({Json("v1"), archive, small}), 100u) << "unpacked already";
    record.set_bootstrap(Json("b1"));
    PackBootstrap without_url = archive;
    without_url.url.clear();
    EXPECT_EQ(need({Json("v1"), without_url, small}), 100u)
        << "an archive without an address is never unpacked";
}

}  // namespace
}  // namespace quillmar
