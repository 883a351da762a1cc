#include <gtest/gtest.h>

#include "core/imaging.h"
#include "servers/card_art.h"
#include "support/context_fixture.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

TEST(BannerCache, KeyedByIdThenNameThenAWord) {
    const fs::path dir = "/cache";
    EXPECT_EQ(banner_cache_file(dir, {{"id", 7}}).filename(), "banner-902ba3cda1883801.png");
    EXPECT_EQ(banner_cache_key({{"id", 7}, {"name", "x"}}), "7");
    EXPECT_EQ(banner_cache_key({{"id", "abc"}}), "abc");
    EXPECT_EQ(banner_cache_key({{"id", 0}, {"name", "Мир"}}), "Мир");
    EXPECT_EQ(banner_cache_key({{"id", nullptr}, {"name", ""}}), "server");
}

TEST(ThemedFile, NamesPickTheirPicture) {
    auto all = [](const std::string& asset) { return std::optional<fs::path>(asset); };
    const std::pair<const char*, const char*> cases[] = {
        {"Sky Island", "card-infinity-skyblock.png"},
        {"Небесные ОСТРОВА", "card-infinity-skyblock.png"},
        {"Mekanism Tech", "quillmar-night-expedition.png"},
        {"Classic", "card-infinity-skyblock.png"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(themed_file(name, all), fs::path(expected)) << name;
    auto only_hero = [](const std::string& asset) {
        return asset == "quillmar-hero-v2.png" ? std::optional<fs::path>(asset) : std::nullopt;
    };
    EXPECT_EQ(themed_file("Classic", only_hero), fs::path("quillmar-hero-v2.png"));
    EXPECT_FALSE(themed_file("Mekanism", only_hero));
}

TEST(VersionBadge, WidthGrowsWithTheText) {
    EXPECT_EQ(version_badge_width("1.20.1"), 70);
    EXPECT_EQ(version_badge_width("1.20.1-rc"), 90);
    EXPECT_EQ(version_badge_width("версия"), 70);
}

TEST(CardPicture, FallsBackToTheGradientOfItsPosition) {
    test::TempDir dir;
    test::write_text(dir / "broken.png", "not a picture");
    QImage picture = card_picture({dir / "broken.png"}, NARROW_CARD, 4);
    EXPECT_EQ(picture.size(), QSize(380, 196));
    EXPECT_EQ(picture, card_picture({}, NARROW_CARD, 0)) << "position 4 reuses palette 0";
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "rounded corner";
}

class BannerFetch : public test::ContextTest {};

TEST_F(BannerFetch, DownloadsOnceAndRefetchesATinyFile) {
    const Json server_info = {{"id", 1}, {"banner_url", "/api/public/banners/1.png"}};
    const fs::path cache = dir / "cache";
    auto banner = fetch_banner(*http, server.base_url(), cache, server_info);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(imaging::read_image(*banner));
    EXPECT_TRUE(fetch_banner(*http, server.base_url(), cache, server_info));
    EXPECT_EQ(server.faults().seen("/api/public/banners/1.png").size(), 1u);

    test::write_text(*banner, "0123456789");
    EXPECT_TRUE(fetch_banner(*http, server.base_url(), cache, server_info));
    EXPECT_EQ(server.faults().seen("/api/public/banners/1.png").size(), 2u);
    EXPECT_GT(fs::file_size(*banner), 64u);
}

TEST_F(BannerFetch, AFailedDownloadLeavesNoFile) {
    const Json server_info = {{"id", 9}, {"banner_url", "/api/public/banners/none.png"}};
    EXPECT_FALSE(fetch_banner(*http, server.base_url(), dir / "cache", server_info));
    EXPECT_FALSE(fs::exists(banner_cache_file(dir / "cache", server_info)));
    EXPECT_FALSE(fetch_banner(*http, server.base_url(), dir / "cache", {{"id", 9}}));
}

// These once threw out of the card worker and ended the launcher.
TEST_F(BannerFetch, AddressesOfNothingButSlashesNameNoPicture) {
    for (const char* address : {"/", "//", " / ", "///"}) {
        const Json server_info = {{"id", 3}, {"banner_url", address}};
        EXPECT_FALSE(fetch_banner(*http, server.base_url(), dir / "cache", server_info)) << address;
    }
    EXPECT_FALSE(fs::exists(dir / "cache")) << "nothing fetched, nothing cached";
}

}  // namespace
}  // namespace quillmar
