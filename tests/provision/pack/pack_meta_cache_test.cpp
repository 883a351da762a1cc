#include <gtest/gtest.h>

#include "net/http_status_error.h"
#include "provision/pack/pack_meta_cache.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"

namespace quillmar {
namespace {

using std::chrono::seconds;

const char* META_PATH = "/downloads/pack.json";

class PackMetaCacheTest : public test::StandInTest {
  protected:
    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};
    PackMetaCache cache{clock};

    std::shared_ptr<const PackMeta> fetch() { return fetch_pack_meta(http, server.base_url(), cache); }
    size_t requests() { return server.faults().seen(META_PATH).size(); }
};

TEST_F(PackMetaCacheTest, ServesTheSameDocumentForLessThanTwoMinutes) {
    const auto first = fetch();
    EXPECT_EQ(first->version, server.data().pack_version);
    EXPECT_EQ(first->files.size(), server.data().files.size());
    ASSERT_TRUE(first->bootstrap);

    clock.advance(seconds(119));
    EXPECT_EQ(fetch(), first);
    EXPECT_EQ(requests(), 1u);

    clock.advance(seconds(1));  // 120 seconds after the fetch began
    const auto second = fetch();
    EXPECT_NE(second, first);
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(fetch(), second);
    EXPECT_EQ(requests(), 2u);
}

// The document of one API is no answer for another: its addresses are that API's.
TEST_F(PackMetaCacheTest, ADocumentIsServedOnlyForTheApiItCameFrom) {
    const auto first = fetch();
    const std::string other_name = "https://localhost:" + std::to_string(server.port());
    const auto elsewhere = fetch_pack_meta(http, other_name, cache);
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(fetch_pack_meta(http, other_name, cache), elsewhere);
    EXPECT_NE(fetch(), elsewhere);
    EXPECT_EQ(requests(), 3u);
}

TEST_F(PackMetaCacheTest, FailedFetchAfterExpiryIsReportedAndCachesNothing) {
    fetch();
    clock.advance(seconds(120));
    server.faults().push(META_PATH, {.status = 404, .body = R"({"detail": "Not Found"})"});
    EXPECT_THROW(fetch(), HttpStatusError);
    EXPECT_EQ(requests(), 2u);
    fetch();
    EXPECT_EQ(requests(), 3u) << "the old document must not be served again";
}

TEST_F(PackMetaCacheTest, UnusableRepliesFailAndAreNeverCached) {
    const std::pair<std::string, const char*> cases[] = {
        {"[1, 2, 3]", "Описание сборки повреждено: ответ не JSON-объект."},
        {R"({"files": "all"})", "Описание сборки повреждено: files не массив."},
        {"<html>busy</html>", "Описание сборки повреждено: ответ не JSON."},
        // the library's own English text once reached the player for these
        {R"({"files": [], "version": 1e+300418})", "Описание сборки повреждено: ответ не JSON."},
        {std::string("{}\0[[[", 6), "Описание сборки повреждено: ответ не JSON."},
    };
    size_t expected_requests = 0;
    for (const auto& [body, message] : cases) {
        server.faults().push(META_PATH, {.status = 200, .body = body});
        try {
            fetch();
            ADD_FAILURE() << body << " was accepted";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), message);
        }
        EXPECT_EQ(requests(), ++expected_requests);
    }
    fetch();
    EXPECT_EQ(requests(), ++expected_requests);
}

}  // namespace
}  // namespace quillmar
