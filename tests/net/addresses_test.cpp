#include <gtest/gtest.h>

#include "net/api_routes.h"
#include "net/url_rules.h"

namespace quillmar {
namespace {

// Banners and avatars: another host's address stands as it is, anything else is a path under
// the API however it is spelled, and nothing that isn't the web is fetched.
TEST(PictureUrl, AddressesOfAnyHostOrPathsUnderTheApi) {
    const std::pair<const char*, const char*> cases[] = {
        {"/api/public/banners/1.png", "https://api.example:8443/api/public/banners/1.png"},
        {" //img/a.png ", "https://api.example:8443/img/a.png"},  // no other host's address
        {"img/a.png", "https://api.example:8443/img/a.png"},
        {"/api/public/avatar/%D0%90?v=2", "https://api.example:8443/api/public/avatar/%D0%90?v=2"},
        {"http://cdn.example/a.png", "http://cdn.example/a.png"},
        {"HTTPS://cdn.example/a b.png", "https://cdn.example/a%20b.png"},
        {"javascript:alert(1)", ""},
        {"ftp://cdn.example/a.png", ""},
        {"/", ""},
        {" /// ", ""},
        {"", ""},
    };
    for (const char* base : {"https://api.example:8443", "https://api.example:8443//"})
        for (const auto& [reference, expected] : cases)
            EXPECT_EQ(picture_url(reference, base), expected) << reference << " on " << base;
}

TEST(ApiRoutes, UnderTheBaseWhateverSlashesEndIt) {
    EXPECT_EQ(api::url("https://api.example", api::SESSION), "https://api.example/api/session");
    EXPECT_EQ(api::url("https://api.example/community//", api::PACK_META),
              "https://api.example/community/downloads/pack.json");
    EXPECT_EQ(api::avatar_path("Аня Б", 3, api::AvatarName::with_png),
              "/api/public/avatar/%D0%90%D0%BD%D1%8F%20%D0%91.png?v=3");
    EXPECT_EQ(api::avatar_path("Steve", 0, api::AvatarName::bare), "/api/public/avatar/Steve?v=0");
}

}  // namespace
}  // namespace quillmar
