#include <gtest/gtest.h>

#include "install_fixture.h"
#include "support/game_folder.h"

namespace quillmar::test {
namespace {

namespace fs = std::filesystem;

std::uint64_t bytes_below(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// What installing Minecraft would write is told without writing anything or fetching a file: on
// an empty folder it is exactly what the install then writes; on an installed one nothing; a
// file gone or cut short counts again, whole.
TEST_F(GameInstallTest, TheBytesAnInstallWouldWriteAreToldWithoutWritingAnything) {
    const std::uint64_t told = library.vanilla_bytes_to_write("1.20.1", game.path());
    EXPECT_TRUE(fs::is_empty(game.path()));
    for (const auto& [path, count] : server.faults().seen_counts())
        EXPECT_TRUE(path.ends_with(".json")) << path << ": only descriptions are asked for";

    library.install_vanilla("1.20.1", game.path(), progress);
    EXPECT_EQ(told, bytes_below(game.path()));
    const size_t requests = game_requests();
    EXPECT_EQ(library.vanilla_bytes_to_write("1.20.1", game.path()), 0u);
    EXPECT_EQ(game_requests(), requests) << "an installed version is read from the folder";

    const fs::path client = game / "versions/1.20.1/1.20.1.jar";
    const std::uint64_t client_size = fs::file_size(client);
    fs::remove(client);
    EXPECT_EQ(library.vanilla_bytes_to_write("1.20.1", game.path()), client_size);
    library.install_vanilla("1.20.1", game.path(), progress);

    fs::path asset;
    for (const auto& entry : fs::recursive_directory_iterator(game / "assets/objects"))
        if (entry.is_regular_file() && entry.file_size() > 1)
            asset = entry.path();
    ASSERT_FALSE(asset.empty());
    const std::uint64_t asset_size = fs::file_size(asset);
    corrupt_file(asset);
    EXPECT_EQ(library.vanilla_bytes_to_write("1.20.1", game.path()), 0u) << "contents are not read";
    fs::resize_file(asset, 1);
    EXPECT_EQ(library.vanilla_bytes_to_write("1.20.1", game.path()), asset_size);
}

}  // namespace
}  // namespace quillmar::test
