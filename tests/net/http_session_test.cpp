#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <set>
#include <thread>

#include "core/hashing.h"
#include "net/http_session.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"

namespace quillmar {
namespace {

using devserver::CannedReply;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Waits = std::vector<Clock::Duration>;

const char* STATUS_PATH = "/api/public/status";

class HttpSessionTest : public test::StandInTest {
  protected:
    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};

    size_t seen(const std::string& path) { return server.faults().seen(path).size(); }

    // Expects `call` to throw a RequestError and returns its kind.
    template <class Call>
    std::string error_kind(Call call) {
        try {
            call();
        } catch (const RequestError& error) {
            return error.network_kind();
        }
        ADD_FAILURE() << "no RequestError";
        return {};
    }
};

TEST_F(HttpSessionTest, BusyAnswersAreRetriedWithBackoffUntilSuccess) {
    server.faults().push(STATUS_PATH, {.status = 503}, 3);
    auto response = http.send(HttpRequest::get(server.url(STATUS_PATH)));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(Json::parse(response.body)["online"], 12);
    EXPECT_EQ(clock.waits(), (Waits{seconds(0), seconds(1), seconds(2)}));
    EXPECT_EQ(seen(STATUS_PATH), 4u);
}

TEST_F(HttpSessionTest, LastBusyAnswerIsReturnedWhenRetriesRunOut) {
    for (int i = 1; i <= 5; ++i)
        server.faults().push(STATUS_PATH,
                             {.status = 503, .body = "{\"detail\": \"busy " + std::to_string(i) + "\"}"});
    auto response = http.send(HttpRequest::get(server.url(STATUS_PATH)));
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(response.body, "{\"detail\": \"busy 4\"}");
    EXPECT_EQ(clock.waits(), (Waits{seconds(0), seconds(1), seconds(2)}));
    EXPECT_EQ(seen(STATUS_PATH), 4u);
}

TEST_F(HttpSessionTest, RetryAfterReplacesTheBackoffWhereHonoured) {
    struct Case {
        int status;
        const char* retry_after;
        Waits waits;
    };
    const Case cases[] = {
        {503, "5", {seconds(5)}},    {429, "2", {seconds(2)}},
        {413, "3", {seconds(3)}},     // not retried without the header, retried with it
        {500, "7", {seconds(0)}},     // 500 keeps the backoff
        {503, "soon", {seconds(0)}},  // unusable header: backoff
    };
    for (const auto& c : cases) {
        test::FakeClock case_clock;
        HttpSession session(case_clock, server.ca_file().string());
        server.faults().push(STATUS_PATH, {.status = c.status, .headers = {{"Retry-After", c.retry_after}}});
        auto response = session.send(HttpRequest::get(server.url(STATUS_PATH)));
        EXPECT_EQ(response.status, 200) << c.status << " " << c.retry_after;
        EXPECT_EQ(case_clock.waits(), c.waits) << c.status << " " << c.retry_after;
    }
}

TEST_F(HttpSessionTest, ClientErrorsComeBackAtOnce) {
    for (int status : {404, 401, 413, 400}) {
        const std::string path = "/status-" + std::to_string(status);
        server.faults().push(path, {.status = status, .body = R"({"detail": "no"})"});
        auto response = http.send(HttpRequest::get(server.url(path)));
        EXPECT_EQ(response.status, status);
        EXPECT_FALSE(response.ok());
        EXPECT_EQ(seen(path), 1u) << status;
    }
    EXPECT_TRUE(clock.waits().empty());
}

// The body of an error reply was kept whole, so an endless one grew the launcher until it died.
// Now only its start is kept, also where the request allows a body of any length, and the reply
// still counts as answered.
TEST_F(HttpSessionTest, AnErrorReplyKeepsOnlyTheStartOfItsBody) {
    const std::string detail = R"({"detail": "Файл не найден"})";
    std::string repeated;
    while (repeated.size() < ERROR_BODY_CEILING)
        repeated += detail;
    struct Case {
        const char* name;
        CannedReply reply;
        std::string kept;
    };
    const Case cases[] = {
        {"a detail", {.status = 404, .body = detail}, detail},
        {"exactly the ceiling",
         {.status = 403, .body = std::string(ERROR_BODY_CEILING, 'e')},
         std::string(ERROR_BODY_CEILING, 'e')},
        {"a mebibyte",
         {.status = 404, .body = std::string(1 << 20, 'e')},
         std::string(ERROR_BODY_CEILING, 'e')},
        {"a mebibyte, chunked",
         {.status = 410, .body = std::string(1 << 20, 'e'), .chunked = true},
         std::string(ERROR_BODY_CEILING, 'e')},
        {"without end",
         {.status = 404, .body = detail, .endless = true},
         repeated.substr(0, ERROR_BODY_CEILING)},
    };
    const std::string path = "/downloads/files/missing.jar";
    HttpRequest unlimited = HttpRequest::get(server.url(path));
    unlimited.max_body = std::numeric_limits<std::uint64_t>::max();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.faults().push(path, c.reply, 2);
        const HttpResponse sent = http.send(unlimited);
        EXPECT_EQ(sent.status, c.reply.status);
        EXPECT_EQ(sent.body, c.kept);
        bool streamed = false;
        const HttpResponse answered =
            http.stream(unlimited, [&](std::string_view) { return streamed = true; });
        EXPECT_EQ(answered.status, c.reply.status);
        EXPECT_EQ(answered.body, c.kept);
        EXPECT_FALSE(streamed);
    }
    EXPECT_EQ(seen(path), 2 * std::size(cases)) << "no reply was asked for again";
    EXPECT_EQ(http.send(HttpRequest::get(server.url(STATUS_PATH))).status, 200);
}

TEST_F(HttpSessionTest, PostIsRetriedLikeGetAndResendsItsJsonBody) {
    const Json body = {{"username", "Steve"}, {"password", "creeper123"}, {"device_id", "device-Ж"}};
    server.faults().push("/api/auth/login", {.status = 502}, 2);
    auto response = http.send(HttpRequest::post_json(server.url("/api/auth/login"), body));
    ASSERT_EQ(response.status, 200);
    EXPECT_TRUE(Json::parse(response.body)["token"].is_string());
    const auto requests = server.faults().seen("/api/auth/login");
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(Json::parse(request.body), body);
    }
    EXPECT_EQ(clock.waits(), (Waits{seconds(0), seconds(1)}));
}

TEST_F(HttpSessionTest, BarePostSendsNoBodyAndNoContentType) {
    http.send(HttpRequest::post(server.url("/api/auth/game-ticket")).bearer("abc"));
    const auto requests = server.faults().seen("/api/auth/game-ticket");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].header("Content-Length"), "0");
    EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer abc");
}

TEST_F(HttpSessionTest, RefusedConnectionFailsAfterThreeRetries) {
    // Bound but not listening: every connection is refused.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api/session";

    EXPECT_EQ(error_kind([&] { http.send(HttpRequest::get(url)); }), "ConnectionError");
    EXPECT_EQ(clock.waits(), (Waits{seconds(0), seconds(1), seconds(2)}));
    ::close(sock);
}

TEST_F(HttpSessionTest, BodyCutShortIsRetriedThenFails) {
    server.faults().push("/downloads/pack.json", {.pass_through = true, .cut_after = 100}, 4);
    EXPECT_EQ(error_kind([&] { http.send(HttpRequest::get(server.url("/downloads/pack.json"))); }),
              "BrokenBody");
    EXPECT_EQ(seen("/downloads/pack.json"), 4u);
    EXPECT_EQ(clock.waits(), (Waits{seconds(0), seconds(1), seconds(2)}));
}

TEST_F(HttpSessionTest, StreamedBodyCutAfterDeliveryIsNotRepeated) {
    server.faults().push("/downloads/pack.json", {.pass_through = true, .cut_after = 100});
    std::string received;
    auto kind = error_kind([&] {
        http.stream(HttpRequest::get(server.url("/downloads/pack.json")), [&](std::string_view chunk) {
            received += chunk;
            return true;
        });
    });
    EXPECT_EQ(kind, "BrokenBody");
    EXPECT_EQ(received.size(), 100u);
    EXPECT_EQ(seen("/downloads/pack.json"), 1u);
}

TEST_F(HttpSessionTest, ReadTimeoutOnASilentServerIsRetried) {
    // The read limit leaves a slow (sanitizer) build time to answer the second attempt.
    server.faults().push(STATUS_PATH, {.delay = seconds(5), .pass_through = true});
    auto response = http.send(HttpRequest::get(server.url(STATUS_PATH)).timeout({seconds(10), seconds(2)}));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(seen(STATUS_PATH), 2u);
    EXPECT_EQ(clock.waits(), (Waits{seconds(0)}));
}

TEST_F(HttpSessionTest, ReadTimeoutMidBodyIsAReadTimeoutError) {
    server.faults().push("/downloads/pack.json",
                         {.pass_through = true, .cut_after = 50, .stall = seconds(3)});
    size_t received = 0;
    auto kind = error_kind([&] {
        http.stream(HttpRequest::get(server.url("/downloads/pack.json")).timeout({seconds(5), seconds(1)}),
                    [&](std::string_view chunk) {
                        received += chunk.size();
                        return true;
                    });
    });
    EXPECT_EQ(kind, "ReadTimeout");
    EXPECT_EQ(received, 50u);
}

// Never silent for long, yet far too slow: a trickle fails like silence, and goes to the retry
// policy as a read time-out.
TEST_F(HttpSessionTest, ATrickleBelowTheLowSpeedIsAReadTimeout) {
    server.faults().push("/downloads/pack.json",
                         {.pass_through = true, .paced_block = 16, .pace = milliseconds(100)});
    Timeouts slow_allowed{seconds(5), seconds(5)};
    slow_allowed.low_speed_bytes = 4096;
    slow_allowed.low_speed_window = seconds(1);
    size_t received = 0;
    auto kind = error_kind([&] {
        http.stream(HttpRequest::get(server.url("/downloads/pack.json")).timeout(slow_allowed),
                    [&](std::string_view chunk) {
                        received += chunk.size();
                        return true;
                    });
    });
    EXPECT_EQ(kind, "ReadTimeout");
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, 4096u);
}

TEST_F(HttpSessionTest, StreamDeliversSuccessBodiesOnlyAndStopsOnRequest) {
    const auto& file = server.data().files.front();
    std::string received;
    auto response = http.stream(HttpRequest::get(server.url("/downloads/files/" + file.path)),
                                [&](std::string_view chunk) {
                                    received += chunk;
                                    return true;
                                });
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "");
    EXPECT_EQ(sha256_hex(received), file.sha256);

    bool called = false;
    response =
        http.stream(HttpRequest::get(server.url("/downloads/files/missing.jar")), [&](std::string_view) {
            called = true;
            return true;
        });
    EXPECT_EQ(response.status, 404);
    EXPECT_FALSE(called);
    EXPECT_EQ(Json::parse(response.body)["detail"], "Not Found");

    auto kind = error_kind([&] {
        http.stream(HttpRequest::get(server.url("/downloads/bootstrap/" + server.data().bootstrap_name)),
                    [](std::string_view) { return false; });
    });
    EXPECT_EQ(kind, "Cancelled");
    EXPECT_EQ(seen("/downloads/bootstrap/" + server.data().bootstrap_name), 1u);
}

TEST_F(HttpSessionTest, RedirectsAreFollowedExceptOnHeadUnlessAsked) {
    struct Case {
        HttpRequest request;
        int status;
    };
    const std::string from = "/old-status";
    Case cases[] = {
        {HttpRequest::get(server.url(from)), 200},
        {HttpRequest::head(server.url(from)), 302},
        {HttpRequest::head(server.url(from)), 200},
    };
    cases[2].request.head_follows_redirects = true;
    for (const auto& c : cases) {
        server.faults().push(from, {.status = 302, .headers = {{"Location", STATUS_PATH}}});
        auto response = http.send(c.request);
        EXPECT_EQ(response.status, c.status) << c.request.method;
        EXPECT_EQ(response.url.ends_with(STATUS_PATH), c.status == 200);
    }
}

std::set<int> connections(const std::vector<devserver::SeenRequest>& requests) {
    std::set<int> ports;
    for (const auto& request : requests)
        ports.insert(request.remote_port);
    return ports;
}

TEST_F(HttpSessionTest, RequestsOneAfterAnotherReuseOneConnectionWhicheverThreadSends) {
    const auto send = [&] { EXPECT_EQ(http.send(HttpRequest::get(server.url(STATUS_PATH))).status, 200); };
    for (int i = 0; i < 3; ++i) {
        send();
        std::thread(send).join();  // a thread that has ended before the next request
    }
    EXPECT_EQ(seen(STATUS_PATH), 6u);
    EXPECT_EQ(connections(server.faults().seen(STATUS_PATH)).size(), 1u);
}

TEST_F(HttpSessionTest, ConcurrentRequestsFromManyThreadsAllSucceed) {
    const auto& files = server.data().files;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const auto& file = files[static_cast<size_t>(t * 10 + i)];
                auto response = http.send(HttpRequest::get(server.url("/downloads/files/" + file.path)));
                if (response.status == 200 && sha256_hex(response.body) == file.sha256)
                    ++good;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(good, 80);
    EXPECT_TRUE(clock.waits().empty());
    std::vector<devserver::SeenRequest> requests;
    for (size_t i = 0; i < 80; ++i)
        for (auto& request : server.faults().seen("/downloads/files/" + files[i].path))
            requests.push_back(request);
    EXPECT_LE(connections(requests).size(), 8u);  // no more than the requests at once
}

TEST_F(HttpSessionTest, CertificateOutsideTheTrustedSetIsRefused) {
    HttpSession system_trust_only(clock);
    EXPECT_EQ(error_kind([&] { system_trust_only.send(HttpRequest::get(server.url(STATUS_PATH))); }),
              "SSLError");
    EXPECT_EQ(seen(STATUS_PATH), 0u);
    EXPECT_TRUE(clock.waits().empty());
}

TEST_F(HttpSessionTest, MakeHttpTrustsTheConfiguredCaBundle) {
    setenv("QUILLMAR_CA_BUNDLE", server.ca_file().c_str(), 1);
    auto session = make_http(clock);
    unsetenv("QUILLMAR_CA_BUNDLE");
    EXPECT_EQ(session->send(HttpRequest::get(server.url(STATUS_PATH))).status, 200);
}

}  // namespace
}  // namespace quillmar
