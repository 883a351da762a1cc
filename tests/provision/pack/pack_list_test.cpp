#include "provision/pack/pack_list.h"

#include <gtest/gtest.h>

#include "core/hashing.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "provision/pack/pack_files.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

const std::string API = "https://api.quillmar.test";
const std::string A = sha256_hex("a");
const std::string B = sha256_hex("b");
const std::string UPPER_A = [] {
    std::string text = A;
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}();

// One rule for every step that reads the list: what it keeps, once per place, and what it
// refuses, naming the earliest entry at fault.
TEST(PackList, OneRuleForPathsDigestsAndPlacesListedTwice) {
    struct Case {
        const char* what;
        std::vector<PackFileEntry> files;
        std::vector<std::string> kept;  // "path=digest|url" of each file kept
        const char* refusal = nullptr;
    };
    const std::string url_a = API + "/downloads/a";
    const Case cases[] = {
        {"files in the pack's order, digests in lower case",
         {{"mods/b.jar", "/downloads/b", B}, {"mods/a.jar", "downloads/a", UPPER_A}},
         {"mods/b.jar=" + B + "|" + API + "/downloads/b", "mods/a.jar=" + A + "|" + url_a}},
        {"no path, or neither an address nor a digest: no part of the pack",
         {{"", "/downloads/a", A}, {"config/x.toml", "", "not a digest"}, {"mods/a.jar", "", A}},
         {"mods/a.jar=" + A + "|"}},
        {"an address with no digest",
         {{"mods/a.jar", "/downloads/a", A}, {"mods/c.jar", "/c", "abc"}},
         {},
         "Патч без sha256: mods/c.jar"},
        {"a path out of the folder", {{"../outside.jar", "/downloads/a", A}}, {}, PATCH_PATH_ESCAPES},
        {"the launcher's own file, spelt another way",
         {{"config/../.QUILLMAR_PACK.json", "/a", A}},
         {},
         PATCH_PATH_ESCAPES},
        {"one place twice with one digest: kept once, at its first listing",
         {{"mods/a.jar", "/downloads/a", A}, {"mods//./a.jar", "/downloads/a2", UPPER_A}},
         {"mods/a.jar=" + A + "|" + url_a}},
        {"one place twice with two digests",
         {{"mods/a.jar", "/downloads/a", A}, {"mods/x/../a.jar", "/downloads/b", B}},
         {},
         "Описание сборки повреждено: mods/x/../a.jar указан дважды с разными sha256."},
        {"the same place twice with two digests even without an address",
         {{"mods/a.jar", "", A}, {"mods/a.jar", "", B}},
         {},
         "Описание сборки повреждено: mods/a.jar указан дважды с разными sha256."},
        {"the earliest fault is the one told",
         {{"mods/a.jar", "/a", A}, {"../out", "/o", A}, {"mods/c.jar", "/c", "abc"}},
         {},
         PATCH_PATH_ESCAPES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir game;
        PackMeta meta;
        // Enough copies of the unremarkable files that the list is read in several slices.
        for (size_t i = 0; i < 2 * PACK_CHECK_SLICE; ++i)
            meta.files.push_back({"", "/filler", A});
        meta.files.insert(meta.files.end(), c.files.begin(), c.files.end());
        const ConfinedRoot confiner(game.path());
        for (const auto& [workers, addresses] :
             {std::pair{1, Addresses::resolved}, std::pair{4, Addresses::later}}) {
            try {
                std::vector<std::string> kept;
                std::vector<ListedFile> listed = read_pack_list(meta, confiner, API, workers, addresses);
                if (addresses == Addresses::later) {
                    for (const ListedFile& file : listed)
                        EXPECT_TRUE(file.url.empty());
                    resolve_addresses(listed, API, workers);
                }
                for (const ListedFile& file : listed) {
                    kept.push_back(file.entry->path + "=" + file.digest + "|" + file.url);
                    EXPECT_EQ(fs::path(file.target),
                              fs::weakly_canonical(game.path() / u8path(file.entry->path)));
                }
                EXPECT_EQ(c.refusal, nullptr) << "taken";
                EXPECT_EQ(kept, c.kept);
            } catch (const UserError& error) {
                ASSERT_NE(c.refusal, nullptr) << error.what();
                EXPECT_STREQ(error.what(), c.refusal);
            }
        }
    }
}

}  // namespace
}  // namespace quillmar
