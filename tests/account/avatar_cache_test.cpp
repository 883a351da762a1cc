#include <gtest/gtest.h>

#include "account/avatar_cache.h"
#include "core/imaging.h"
#include "support/context_fixture.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

TEST(AvatarCacheNames, SafeNamesAndAddresses) {
    EXPECT_EQ(avatar_safe_name("Ann.B"), "ann_b");
    EXPECT_EQ(avatar_safe_name("ann_b"), "ann_b");
    EXPECT_EQ(avatar_safe_name("Steve-01"), "steve_01");
    EXPECT_EQ(avatar_safe_name("Аня  Б"), "_");
    EXPECT_EQ(avatar_cache_file("/c", "Steve-01", 3), fs::path("/c/steve_01_3.png"));

    const std::string base = "https://api.example/";
    EXPECT_EQ(avatar_address(base, "Аня", "", 2),
              "https://api.example/api/public/avatar/%D0%90%D0%BD%D1%8F?v=2");
    EXPECT_EQ(avatar_address(base, "Steve", " //img/a.png ", 2), "https://api.example/img/a.png");
    EXPECT_EQ(avatar_address(base, "Steve", "http://cdn.example/a.png", 2), "http://cdn.example/a.png");
}

class AvatarCache : public test::ContextTest {
  protected:
    void set_user(const std::string& name, int revision, const std::string& url = "") {
        ctx->state.with([&](LauncherState& s) {
            s.username = name;
            s.avatar_rev = revision;
            s.avatar_url = url;
        });
    }
    fs::path cache() { return ctx->paths.avatar_cache_dir; }
    std::optional<fs::path> cached_avatar() {
        return cached_avatar_path(ctx->state, *ctx->http, ctx->api_base, cache());
    }
};

TEST_F(AvatarCache, FetchesCropsScalesAndReusesTheFile) {
    set_user("Steve", 3);
    auto path = cached_avatar();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "steve_3.png");
    auto picture = imaging::read_image(*path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(64, 64));
    EXPECT_TRUE(picture->hasAlphaChannel());
    EXPECT_EQ(cached_avatar(), path);
    EXPECT_EQ(server.faults().seen("/api/public/avatar/Steve").size(), 1u);
}

TEST_F(AvatarCache, ANewRevisionReplacesOnlyThatUsersOlderFiles) {
    test::write_text(cache() / "steve_3.png", std::string(100, 'x'));
    test::write_text(cache() / "steve_b_3.png", std::string(100, 'x'));
    set_user("Steve", 4);
    ASSERT_TRUE(cached_avatar());
    EXPECT_TRUE(fs::exists(cache() / "steve_4.png"));
    EXPECT_FALSE(fs::exists(cache() / "steve_3.png"));
    EXPECT_TRUE(fs::exists(cache() / "steve_b_3.png")) << "another user's avatar";
}

TEST_F(AvatarCache, FailuresGiveNothingAndLeaveNoFile) {
    set_user("Nobody", 1);
    EXPECT_FALSE(cached_avatar());
    server.faults().push("/api/public/avatar/Steve", {.body = "tiny", .content_type = "image/png"});
    set_user("Steve", 5);
    EXPECT_FALSE(cached_avatar());
    server.faults().push("/api/public/avatar/Steve",
                         {.body = std::string(100, 'x'), .content_type = "image/png"});
    EXPECT_FALSE(cached_avatar());
    EXPECT_FALSE(fs::exists(cache() / "steve_5.png"));
    set_user("  ", 1);
    EXPECT_FALSE(cached_avatar());
}

}  // namespace
}  // namespace quillmar
