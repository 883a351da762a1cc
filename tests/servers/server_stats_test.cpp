#include <gtest/gtest.h>

#include "net/http_session.h"
#include "net/retry_policy.h"
#include "provision/pack/pack_meta_cache.h"
#include "servers/server_stats.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"

namespace quillmar {
namespace {

using devserver::CannedReply;

constexpr std::int64_t KIB = 1024;
constexpr std::int64_t MIB = KIB * KIB;
constexpr std::int64_t GIB = MIB * KIB;

TEST(FmtBytes, UnitsDecimalsAndTiesToEven) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {1288490189, "1.2 ГБ"},
        {734003200, "700 МБ"},
        {5 * MIB / 2, "2 МБ"},   // 2.5: the tie goes to the even 2
        {11 * MIB / 2, "6 МБ"},  // 5.5: the tie goes to the even 6
        {1023 * KIB, "1023 КБ"},
        {500, "—"},
        {0, "—"},
        {-2048, "—"},
        {1023, "—"},
        {1024, "1 КБ"},
        {3 * KIB / 2, "2 КБ"},
        {5 * KIB / 2, "2 КБ"},
        {MIB - 1, "1024 КБ"},  // rounded up, but still counted in КБ
        {MIB, "1 МБ"},
        {GIB - 1, "1024 МБ"},
        {GIB, "1.0 ГБ"},
        {5 * GIB / 4, "1.2 ГБ"},  // 1.25: the tie goes to the even tenth
        {7 * GIB / 4, "1.8 ГБ"},  // 1.75: likewise
        {5 * GIB / 4 + 1, "1.3 ГБ"},
        {1024 * GIB, "1024.0 ГБ"},
        {INT64_MAX, "8589934592.0 ГБ"},
    };
    for (const auto& [count, expected] : cases)
        EXPECT_EQ(fmt_bytes(count), expected) << count;
}

TEST(OnlineText, FromTheStatusReply) {
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {200, R"({"online": 12, "max_players": 750})", "12 / 750"},
        {200, R"({"online": 12})", "12"},
        {200, R"({"online": 12, "max_players": 0})", "12"},
        {200, R"({"online": 12, "max_players": null})", "12"},
        {200, R"({"online": 12, "max_players": ""})", "12"},
        {200, R"({"online": 12, "max_players": false})", "12"},
        {200, R"({"online": 12, "max_players": "0"})", "12 / 0"},
        {200, R"({"online": 0, "max_players": 750})", "0 / 750"},
        {200, R"({"online": "много", "max_players": "∞"})", "много / ∞"},
        {200, R"({"online": null, "max_players": 750})", "нет данных"},
        {200, R"({"max_players": 750})", "нет данных"},
        {200, R"({})", "нет данных"},
        {200, R"([{"online": 12}])", "нет данных"},
        {200, "12", "нет данных"},
        {200, "not json", "нет данных"},
        {200, "", "нет данных"},
        {204, R"({"online": 3})", "3"},
        {400, R"({"online": 12})", "—"},
        {503, "", "—"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(online_text(c.status, c.body), c.expected) << c.status << " " << c.body;
}

// The two figures against the stand-in, its session waiting on a fake clock.
class LoadStats : public test::StandInTest {
  protected:
    test::FakeClock& clock = *new test::FakeClock;  // outlives the session's workers
    HttpSession http{clock, server.ca_file().string()};
    PackMetaCache cache{clock};
    const std::string bootstrap_path = "/downloads/bootstrap/" + server.data().bootstrap_name;
    const std::string size_text = fmt_bytes(static_cast<std::int64_t>(server.data().bootstrap_zip.size()));

    ServerStats load(const std::string& api_base) {
        return load_stats(http, api_base, [&] {
            const auto meta = fetch_pack_meta(http, api_base, cache);
            return meta->bootstrap ? meta->bootstrap->url : std::string();
        });
    }
    ServerStats load() { return load(server.base_url()); }
    static std::string bootstrap_at(const std::string& url) {
        return Json{{"bootstrap", {{"url", url}, {"sha256", std::string(64, 'a')}}}}.dump();
    }
    std::vector<std::string> methods(const std::string& path) {
        std::vector<std::string> seen;
        for (const auto& request : server.faults().seen(path))
            seen.push_back(request.method);
        return seen;
    }
};

TEST_F(LoadStats, TheArchiveSizeFromHeadAndThePlayersOnline) {
    ASSERT_NE(size_text, "—") << "the stand-in's archive is big enough to show a size";
    // A redirect on the way is followed.
    server.faults().push(bootstrap_path,
                         {.status = 302, .headers = {{"Location", server.url(bootstrap_path)}}});
    EXPECT_EQ(load(), (ServerStats{size_text, "12 / 750"}));
    // Asked for its length only, never downloaded.
    EXPECT_EQ(methods(bootstrap_path), (std::vector<std::string>{"HEAD", "HEAD"}));
    EXPECT_EQ(methods("/api/public/status"), std::vector<std::string>{"GET"});

    // The metadata is not asked for again while the cache is fresh.
    EXPECT_EQ(load(), (ServerStats{size_text, "12 / 750"}));
    EXPECT_EQ(server.faults().seen("/downloads/pack.json").size(), 1u);
}

TEST_F(LoadStats, AHeadReplyWithoutContentLengthShowsTheDash) {
    server.faults().push(bootstrap_path, {.pass_through = true, .chunked = true}, 2);
    const HttpResponse head = http.send(HttpRequest::head(server.url(bootstrap_path)));
    ASSERT_EQ(head.status, 200);
    ASSERT_FALSE(head.headers.contains("Content-Length"));
    EXPECT_EQ(load(), (ServerStats{"—", "12 / 750"}));
}

TEST_F(LoadStats, MetadataWithoutBootstrapShowsTheDash) {
    server.faults().push("/downloads/pack.json", {.body = R"({"version": "1", "files": []})"});
    EXPECT_EQ(load(), (ServerStats{"—", "12 / 750"}));
    EXPECT_TRUE(server.faults().seen(bootstrap_path).empty());
}

TEST_F(LoadStats, UnusableMetadataOrArchiveAddressShowsTheDash) {
    const CannedReply cases[] = {
        {.status = 404, .body = R"({"detail": "Not Found"})"},
        {.body = "not json"},
        {.body = bootstrap_at("ftp://127.0.0.1/pack.zip")},
        {.body = bootstrap_at("/downloads/bootstrap/pack.zip")},  // used unchanged: not an address
    };
    for (const auto& reply : cases) {
        cache.store({}, nullptr);
        server.faults().push("/downloads/pack.json", reply);
        EXPECT_EQ(load().size, "—") << reply.body;
    }
    // An error status from the archive's address: the length of an error page is not the size.
    server.faults().push(bootstrap_path, {.status = 404, .body = std::string(4096, 'x')});
    EXPECT_EQ(load().size, "—");
}

TEST_F(LoadStats, AStatusErrorThatOutlastsTheRetriesShowsTheDash) {
    server.faults().push("/api/public/status", {.status = 503, .body = "{}"}, RETRY_TOTAL + 1);
    EXPECT_EQ(load(), (ServerStats{size_text, "—"}));
    EXPECT_EQ(server.faults().seen("/api/public/status").size(), static_cast<size_t>(RETRY_TOTAL + 1));
}

TEST_F(LoadStats, NoAnswerShowsNoData) {
    // Every attempt loses its connection before the body.
    server.faults().push("/api/public/status", {.body = "{}", .cut_after = 0}, RETRY_TOTAL + 1);
    EXPECT_EQ(load(), (ServerStats{size_text, "нет данных"}));

    // Nobody at the address at all.
    cache.store({}, nullptr);
    EXPECT_EQ(load("https://127.0.0.1:1"), (ServerStats{"—", "нет данных"}));
}

TEST_F(LoadStats, AnOnlineCountWithoutLimit) {
    server.faults().push("/api/public/status", {.body = R"({"online": 12, "max_players": 0})"});
    EXPECT_EQ(load().online, "12");
    server.faults().push("/api/public/status", {.body = R"({"online": null, "max_players": 750})"});
    EXPECT_EQ(load().online, "нет данных");
}

}  // namespace
}  // namespace quillmar
