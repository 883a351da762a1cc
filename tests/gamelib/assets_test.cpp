/*
 * Checks how an asset index becomes a list of files to fetch: names with the same content collapse
 * into one object, and malformed entries are refused. The first test needs a large shared fixture
 * and is skipped without it; the second uses small inline indexes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/json_file.h"
#include "core/user_error.h"
#include "gamelib/assets.h"

namespace quillmar::gamelib {
namespace {

// Mojang's index 5 (in the shared fixture set, too large to copy): 3583 names, 3560 files.
TEST(Assets, RealIndexSharesFilesBetweenNames) {
    const auto path = std::filesystem::path(QUILLMAR_SHARED_FIXTURES) / "mojang/assets/indexes/5.json";
    auto index = read_json_object(path);
    if (!index)
        GTEST_SKIP() << "no shared fixtures at " << path;
    ASSERT_EQ((*index)["objects"].size(), 3583u);
    const auto objects = asset_objects(*index);
    EXPECT_EQ(objects.size(), 3560u);
    // Sizes are summed once over the distinct objects and once over the names. The 23 names beyond
    // 3560 files repeat content, so the first sum must be smaller.
    std::uint64_t unique_bytes = 0;
    for (const auto& object : objects)
        unique_bytes += object.size;
    std::uint64_t all_bytes = 0;
    for (const auto& [name, object] : (*index)["objects"].items())
        all_bytes += object["size"].get<std::uint64_t>();
    EXPECT_EQ(all_bytes, 617718799u) << "assetIndex.totalSize of 1.20.1";
    EXPECT_LT(unique_bytes, all_bytes);
}

TEST(Assets, HashesAreCheckedBeforeTheyBecomePaths) {
    // In turn: a path instead of a hash, upper-case digits, too few digits, a negative size, and a
    // bare string where an object belongs.
    const char* bad[] = {
        R"({"objects": {"a": {"hash": "../../../../etc/passwd", "size": 1}}})",
        R"({"objects": {"a": {"hash": "ABCDEF0123456789ABCDEF0123456789ABCDEF01", "size": 1}}})",
        R"({"objects": {"a": {"hash": "0123", "size": 1}}})",
        R"({"objects": {"a": {"hash": "0123456789abcdef0123456789abcdef01234567", "size": -1}}})",
        R"({"objects": {"a": "0123456789abcdef0123456789abcdef01234567"}})",
    };
    for (const char* index : bad)
        EXPECT_THROW(asset_objects(Json::parse(index)), UserError) << index;
    // An index without "objects" gives an empty list, not an error.
    EXPECT_TRUE(asset_objects(Json::parse("{}")).empty());
}

}  // namespace
}  // namespace quillmar::gamelib
