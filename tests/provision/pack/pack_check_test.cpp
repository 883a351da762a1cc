#include "provision/pack/pack_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "core/hashing.h"
#include "provision/pack/pack_files.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

const std::string API = "https://api.quillmar.test";
const std::string PATHS[] = {"mods/a.jar", "config/b.toml", "mods/c.jar"};
const std::string CONTENTS[] = {"first", "second", "third"};

std::string capitals(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// However an unchanged pack is listed, each file is vouched for by its own fingerprint: the
// files are swapped for others of the same size and time, which only a fingerprint passes.
TEST(PackCheck, UnchangedFilesPassOnTheirOwnFingerprintsInAnyOrderAndCase) {
    struct Case {
        const char* what;
        std::vector<size_t> listed;
        bool capital_digests = false;
        std::optional<size_t> touched;  // given a new time: hashed, and found swapped
        bool unchanged = true;
        bool record_current = true;
    };
    const Case cases[] = {
        {"as recorded", {0, 1, 2}},
        {"digests in capitals", {0, 1, 2}, true},
        {"another order", {2, 0, 1}, false, std::nullopt, true, false},
        {"another order, digests in capitals", {1, 2, 0}, true, std::nullopt, true, false},
        {"one file fewer", {0, 1}, false, std::nullopt, true, false},
        {"a file with a new time", {0, 1, 2}, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir game;
        FingerprintMap recorded;
        for (size_t i = 0; i < std::size(PATHS); ++i) {
            const fs::path file = game / PATHS[i];
            test::write_text(file, CONTENTS[i]);
            recorded.set(PATHS[i], pack_file_fingerprint(file, sha256_hex(CONTENTS[i])));
            const auto when = fs::last_write_time(file);
            test::write_text(file, std::string(CONTENTS[i].size(), 'x'));
            fs::last_write_time(file, when);
        }
        PackRecord record;
        record.set_files(recorded);
        if (c.touched) {
            const fs::path file = game / PATHS[*c.touched];
            fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
        }
        PackMeta meta;
        for (size_t i : c.listed) {
            const std::string digest = sha256_hex(CONTENTS[i]);
            meta.files.push_back(
                {PATHS[i], "files/" + PATHS[i], c.capital_digests ? capitals(digest) : digest});
        }

        ConfinedRoot confiner(game.path());
        for (const int workers : {1, 2, 8}) {  // the list whole, split, and one file a thread
            SCOPED_TRACE(workers);
            const auto unchanged =
                check_unchanged_files(read_pack_list(meta, confiner, API, workers), record, workers);
            ASSERT_EQ(unchanged.has_value(), c.unchanged);
            if (!unchanged)
                continue;
            EXPECT_EQ(unchanged->record_current, c.record_current);
            if (!c.record_current) {
                std::vector<FingerprintMap::Item> expected;
                for (size_t i : c.listed)
                    expected.emplace_back(PATHS[i], *recorded.find(PATHS[i]));
                EXPECT_EQ(unchanged->files.items(), expected);
            }
        }
    }
}

// A pack large enough to be checked in slices on several threads, sharing one confiner: every
// file is looked at, and one wrong file anywhere in the list is found.
TEST(PackCheck, ALargePackIsCheckedWholeAcrossThreads) {
    test::TempDir game;
    PackMeta meta;
    FingerprintMap recorded;
    for (int i = 0; i < 3 * static_cast<int>(PACK_CHECK_SLICE); ++i) {
        const std::string path = "folder-" + std::to_string(i % 3) + "/file-" + std::to_string(i) + ".txt";
        const std::string text = "content " + std::to_string(i);
        test::write_text(game / path, text);
        meta.files.push_back({path, "files/" + path, sha256_hex(text)});
        recorded.set(path, pack_file_fingerprint(game / path, sha256_hex(text)));
    }
    PackRecord record;
    record.set_files(recorded);
    ConfinedRoot confiner(game.path());
    const auto unchanged = check_unchanged_files(read_pack_list(meta, confiner, API, 4), record, 4);
    ASSERT_TRUE(unchanged);
    EXPECT_TRUE(unchanged->record_current);

    for (const size_t wrong : {size_t{0}, meta.files.size() / 2, meta.files.size() - 1}) {
        SCOPED_TRACE(wrong);
        PackMeta changed = meta;
        changed.files[wrong].sha256 = sha256_hex("another content");
        EXPECT_FALSE(check_unchanged_files(read_pack_list(changed, confiner, API, 4), record, 4));
    }
}

}  // namespace
}  // namespace quillmar
