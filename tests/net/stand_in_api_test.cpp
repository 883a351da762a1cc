#include <gtest/gtest.h>

#include "core/hashing.h"
#include "devserver/dev_server.h"
#include "net/http_session.h"
#include "net/response_message.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

// The stand-in's answers in the shapes the launcher reads; run through the real session.
class StandInApiTest : public test::StandInTest {
  protected:
    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};

    HttpResponse login(const Json& body) {
        return http.send(HttpRequest::post_json(server.url("/api/auth/login"), body));
    }
    HttpResponse get(const std::string& path, const std::string& token = "") {
        auto request = HttpRequest::get(server.url(path));
        if (!token.empty())
            request.bearer(token);
        return http.send(request);
    }
};

TEST_F(StandInApiTest, SessionReportsTheDeviceItWasOpenedFrom) {
    for (const char* device : {"device-A", "device-B"}) {
        auto reply = login({{"username", "steve"}, {"password", "creeper123"}, {"device_id", device}});
        ASSERT_EQ(reply.status, 200) << reply.body;
        const Json account = Json::parse(reply.body);
        EXPECT_EQ(account["username"], "Steve");
        EXPECT_EQ(account["avatar_url"], "/api/public/avatar/Steve.png?v=3");

        const Json session = Json::parse(get("/api/session", account["token"]).body);
        EXPECT_EQ(session["deviceId"], device);
        EXPECT_EQ(session["device_id"], device);
        EXPECT_EQ(session["username"], "Steve");
    }
    EXPECT_EQ(get("/api/session", "qlt_unknown").status, 401);
    EXPECT_EQ(get("/api/session").status, 401);
}

TEST_F(StandInApiTest, TwoFactorAccountDemandsItsCode) {
    Json body = {{"username", "Alex"}, {"password", "enderman456"}, {"device_id", "d"}};
    auto first = login(body);
    EXPECT_EQ(first.status, 401);
    EXPECT_NE(response_message(first, "").find("код"), std::string::npos);

    body["totp_code"] = "000000";
    EXPECT_EQ(login(body).status, 401);

    body["totp_code"] = "123456";
    auto accepted = login(body);
    ASSERT_EQ(accepted.status, 200);
    const Json account = Json::parse(accepted.body);
    EXPECT_TRUE(account["has_avatar"].get<bool>());
    EXPECT_FALSE(account.contains("avatar_url"));  // the launcher builds the address itself
    EXPECT_EQ(get("/api/public/avatar/Alex.png").status, 200);
    EXPECT_EQ(get("/api/public/avatar/Alex?v=1").status, 200);
}

TEST_F(StandInApiTest, RejectedLoginsCarryTheirReason) {
    struct Case {
        Json body;
        int status;
        bool detail_is_text;
    };
    const Case cases[] = {
        {{{"username", "Steve"}, {"password", "wrong"}, {"device_id", "d"}}, 401, true},
        {{{"username", "Nobody"}, {"password", "x"}, {"device_id", "d"}}, 401, true},
        {{{"username", "Steve"}, {"password", "creeper123"}}, 422, false},
    };
    for (const auto& c : cases) {
        auto reply = login(c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(response_message(reply, "fallback") != "fallback", c.detail_is_text) << reply.body;
    }
}

TEST_F(StandInApiTest, GameTicketIsConfirmedWithTheSessionsDevice) {
    const Json account = Json::parse(
        login({{"username", "Steve"}, {"password", "creeper123"}, {"device_id", "device-T"}}).body);
    const std::string token = account["token"];

    auto ticket_reply = http.send(HttpRequest::post(server.url("/api/auth/game-ticket")).bearer(token));
    ASSERT_EQ(ticket_reply.status, 200);
    const std::string ticket = Json::parse(ticket_reply.body)["token"];
    EXPECT_NE(ticket, token);

    auto confirmation = get("/api/session", ticket);
    EXPECT_EQ(confirmation.status, 200);
    EXPECT_EQ(Json::parse(confirmation.body)["device_id"], "device-T");

    // A ticket is for the game only.
    EXPECT_EQ(http.send(HttpRequest::post(server.url("/api/auth/game-ticket")).bearer(ticket)).status, 401);
    EXPECT_EQ(get("/api/servers", ticket).status, 401);
    EXPECT_EQ(http.send(HttpRequest::post(server.url("/api/auth/game-ticket"))).status, 401);
}

TEST_F(StandInApiTest, ServerListNeedsTheLauncherToken) {
    EXPECT_EQ(get("/api/servers").status, 401);
    const Json account =
        Json::parse(login({{"username", "Steve"}, {"password", "creeper123"}, {"device_id", "d"}}).body);
    const Json servers = Json::parse(get("/api/servers", account["token"]).body)["servers"];
    ASSERT_FALSE(servers.empty());
    for (const auto& server_info : servers) {
        if (!server_info.contains("banner_url"))
            continue;
        std::string banner = server_info["banner_url"];
        if (banner.starts_with("/"))
            banner = server.url(banner);
        auto picture = http.send(HttpRequest::get(banner));
        EXPECT_EQ(picture.status, 200) << banner;
        EXPECT_EQ(picture.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

TEST_F(StandInApiTest, PackMetadataMatchesWhatIsServed) {
    const Json pack = Json::parse(get("/downloads/pack.json").body);
    const Json& files = pack["files"];
    EXPECT_GE(files.size(), 300u);
    // A sample across the folders; every file's digest is checked when the data set loads.
    for (size_t i = 0; i < files.size(); i += 37) {
        auto reply = http.send(HttpRequest::get(files[i]["url"]));
        ASSERT_EQ(reply.status, 200) << files[i]["path"];
        EXPECT_EQ(sha256_hex(reply.body), files[i]["sha256"]);
        EXPECT_EQ(reply.body.size(), files[i]["size"]);
    }

    const std::string bootstrap_url = pack["bootstrap"]["url"];
    auto head = http.send(HttpRequest::head(bootstrap_url));
    EXPECT_EQ(head.headers.get("content-length"), std::to_string(server.data().bootstrap_zip.size()));
    std::string archive;
    http.stream(HttpRequest::get(bootstrap_url), [&](std::string_view chunk) {
        archive += chunk;
        return true;
    });
    EXPECT_EQ(sha256_hex(archive), pack["bootstrap"]["sha256"]);
}

TEST_F(StandInApiTest, AnotherStandInOnTheSameFolderKeepsTheCa) {
    const std::string ca = test::read_text(server.ca_file());
    devserver::DevServer second(test::stand_in_data_dir());
    EXPECT_EQ(test::read_text(second.ca_file()), ca);
    // Its own session, gone before the server, which would otherwise wait out the idle connection.
    HttpSession client(clock, second.ca_file().string());
    EXPECT_EQ(client.send(HttpRequest::get(second.url("/api/public/status"))).status, 200);
}

// A benchmark's distant server carries every answer whole: bodies the routes write themselves,
// ranges of them, and files streamed from the pack, as loopback does.
TEST_F(StandInApiTest, AShapedLinkCarriesEveryAnswerWhole) {
    devserver::DevServerOptions options;
    options.link = {.bytes_per_second = 64e6, .per_request = std::chrono::milliseconds(1)};
    devserver::DevServer distant(test::stand_in_data_dir(), options);
    HttpSession client(clock, distant.ca_file().string());
    const Json pack = Json::parse(client.send(HttpRequest::get(distant.url("/downloads/pack.json"))).body);
    ASSERT_GE(pack["files"].size(), 1u);
    for (size_t i = 0; i < pack["files"].size(); i += 97) {
        const Json& file = pack["files"][i];
        const auto reply = client.send(HttpRequest::get(file["url"]));
        ASSERT_EQ(reply.status, 200) << file["path"];
        EXPECT_EQ(sha256_hex(reply.body), file["sha256"]);
    }
    const std::string bootstrap_url = pack["bootstrap"]["url"];
    const std::string& archive = distant.data().bootstrap_zip;
    auto ranged = HttpRequest::get(bootstrap_url);
    ranged.header("Range", "bytes=100-");
    const auto rest = client.send(ranged);
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(rest.body, archive.substr(100));
    EXPECT_EQ(client.send(HttpRequest::head(bootstrap_url)).headers.get("content-length"),
              std::to_string(archive.size()));
}

}  // namespace
}  // namespace quillmar
