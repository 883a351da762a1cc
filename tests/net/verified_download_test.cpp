#include <gtest/gtest.h>
#include <httplib.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <fstream>
#include <thread>

#include "core/hashing.h"
#include "core/json_file.h"
#include "core/user_error.h"
#include "net/http_status_error.h"
#include "net/verified_download.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using devserver::CannedReply;
using std::chrono::milliseconds;

const char* CORRUPT = "Файл повреждён.";
const std::string PATH = "/downloads/files/big.bin";

// A plain-http listener on the loopback that only counts what reaches it.
class PlainListener {
  public:
    PlainListener() {
        _server.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
            ++hits;
            response.set_content("secret please", "text/plain");
        });
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::yield();
    }
    ~PlainListener() {
        _server.stop();
        _thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    std::atomic<int> hits{0};
    int port = 0;

  private:
    httplib::Server _server;
    std::thread _thread;
};

// Whatever happens, nothing but the verified file may be left beside the target.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string patterned(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 7919 % 251);
    return body;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes the record beside a partial file vouches for; zero when there is no record.
std::uint64_t recorded_bytes(const fs::path& record) {
    const auto json = read_json_object(record);
    return json ? json->value("bytes", std::uint64_t{0}) : 0;
}

// "bytes=N-" -> N; nothing when the request asked for the whole file.
std::optional<std::uint64_t> range_start(const devserver::SeenRequest& request) {
    const auto range = request.header("Range");
    if (!range)
        return std::nullopt;
    EXPECT_TRUE(range->starts_with("bytes=") && range->ends_with("-")) << *range;
    return std::stoull(range->substr(6));
}

class VerifiedDownloadTest : public test::StandInTest {
  protected:
    // The next run after a kept prefix of `recorded` bytes: the whole file ends up under its name
    // alone, and only the rest came over the network. The second request, when there were two.
    std::optional<devserver::SeenRequest> resume_whole(const std::string& body, std::uint64_t recorded,
                                                       bool listed = true) {
        server.faults().push(PATH, file_reply(body));
        std::uint64_t fetched = 0;
        download_verified(http, spec(body, listed ? std::optional(body.size()) : std::nullopt),
                          [&](std::size_t bytes) { fetched += bytes; });
        EXPECT_TRUE(file_matches(target, Digest::sha256(sha256_hex(body)), body.size()));
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"big.bin"});
        EXPECT_EQ(fetched, body.size() - recorded) << "only the rest came over the network";
        const auto asked = server.faults().seen(PATH);
        if (asked.size() != 2) {
            ADD_FAILURE() << asked.size() << " requests";
            return std::nullopt;
        }
        EXPECT_EQ(range_start(asked[1]), recorded);
        return asked[1];
    }

    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};
    test::TempDir temp;
    const fs::path target = temp / "files/big.bin";

    DownloadSpec spec(const std::string& body, std::optional<std::uint64_t> size) const {
        return {server.url(PATH), target, Digest::sha256(sha256_hex(body)), size, DOWNLOAD_CEILING, {},
                CORRUPT};
    }
    // The served file: with a validator and range support unless a test says otherwise.
    CannedReply file_reply(const std::string& body, const std::string& etag = "\"v1\"") const {
        return {.status = 200,
                .body = body,
                .content_type = "application/octet-stream",
                .headers = {{"ETag", etag}, {"Accept-Ranges", "bytes"}}};
    }
    fs::path kept() const { return target.parent_path() / "big.bin.resume"; }
    fs::path record() const { return target.parent_path() / "big.bin.resume.json"; }

    // Starts a download of `body` and, once `at` bytes have reached the file, copies what lies
    // beside the target to `killed` (what a kill at that instant leaves), then abandons it.
    void abandon_at(const std::string& body, std::uint64_t at, const fs::path& killed, bool listed = true) {
        server.faults().push(PATH, file_reply(body));
        std::stop_source abandon;
        std::uint64_t written = 0;
        bool copied = false;
        try {
            download_verified(
                http, spec(body, listed ? std::optional(body.size()) : std::nullopt),
                [&](std::size_t bytes) {
                    written += bytes;
                    if (written >= at && !copied) {
                        fs::copy(target.parent_path(), killed, fs::copy_options::recursive);
                        copied = true;
                        abandon.request_stop();
                    }
                },
                abandon.get_token());
            ADD_FAILURE() << "not abandoned";
        } catch (const RequestError& error) {
            EXPECT_EQ(error.network_kind(), request_error_kind::CANCELLED);
        }
        EXPECT_TRUE(copied);
    }
    // The folder beside the target as `killed` holds it.
    void restore(const fs::path& killed) const {
        fs::remove_all(target.parent_path());
        fs::copy(killed, target.parent_path(), fs::copy_options::recursive);
    }

    std::string refusal(const DownloadSpec& spec, const ByteCounter& on_bytes = {}) {
        try {
            download_verified(http, spec, on_bytes);
        } catch (const RequestError& error) {
            return error.network_kind();
        } catch (const UserError& error) {
            return error.what();
        }
        return "downloaded";
    }
};

TEST_F(VerifiedDownloadTest, BadAnswersLeaveNothingUnderTheTargetsName) {
    const std::string body(4096, 'q');
    struct Case {
        const char* name;
        CannedReply reply;
        std::optional<std::uint64_t> size;
        std::uint64_t ceiling;
        milliseconds deadline;
        std::string expected;
    };
    std::string longer = body + "!";
    const Case cases[] = {
        {"one byte more than listed", file_reply(longer), body.size(), DOWNLOAD_CEILING, {}, CORRUPT},
        {"one byte short", file_reply(body.substr(1)), body.size(), DOWNLOAD_CEILING, {}, CORRUPT},
        {"endless body, no size listed",
         file_reply(std::string(1 << 20, 'x')),
         std::nullopt,
         64 * 1024,
         {},
         CORRUPT},
        {"right size, wrong digest",
         file_reply(std::string(body.size(), 'z')),
         body.size(),
         DOWNLOAD_CEILING,
         {},
         CORRUPT},
        {"trickling past the deadline",
         {.delay = milliseconds(2500), .pass_through = true},
         std::nullopt,
         DOWNLOAD_CEILING,
         milliseconds(1000),
         request_error_kind::DEADLINE},
        {"error status", {.status = 404, .body = "{}"}, body.size(), DOWNLOAD_CEILING, {}, "HTTPError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.faults().push(PATH, c.reply);
        DownloadSpec wanted = spec(body, c.size);
        wanted.ceiling = c.ceiling;
        wanted.deadline = c.deadline;
        EXPECT_EQ(refusal(wanted), c.expected);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{}) << "no temporary file is left";
    }
    server.faults().push(PATH, file_reply(body));
    EXPECT_EQ(refusal(spec(body, body.size())), "downloaded");
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(file_matches(target, Digest::sha256(sha256_hex(body)), body.size()));
}

// A refused download kept its error reply's whole body in memory: an endless one grew the
// launcher until it died. The refusal keeps only the start of it.
TEST_F(VerifiedDownloadTest, AnErrorReplyWithoutEndIsKeptOnlyToTheCeiling) {
    const std::string detail = R"({"detail": "gone"})";
    const CannedReply replies[] = {
        {.status = 404, .body = std::string(8 << 20, 'e')},
        {.status = 404, .body = detail, .endless = true},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.endless ? "without end" : "eight mebibytes");
        server.faults().push(PATH, reply);
        try {
            download_verified(http, spec("file", 4));
            ADD_FAILURE() << "downloaded";
        } catch (const HttpStatusError& error) {
            EXPECT_EQ(error.status(), 404);
            EXPECT_EQ(error.body().size(), ERROR_BODY_CEILING);
            EXPECT_EQ(error.body().substr(0, 4), reply.body.substr(0, 4));
        }
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{}) << "no temporary file is left";
    }
}

// The login is a POST with a password: a redirect may not take it to plain text, nor take the
// bearer token to another origin.
TEST_F(VerifiedDownloadTest, RedirectsStayOnHttpsAndTheTokenStaysWithItsOrigin) {
    PlainListener plain;
    server.faults().push("/api/auth/login", {.status = 307, .headers = {{"Location", plain.url("/steal")}}});
    try {
        http.send(HttpRequest::post_json(server.url("/api/auth/login"),
                                         {{"username", "Steve"}, {"password", "x"}}));
        ADD_FAILURE() << "followed a redirect to http";
    } catch (const RequestError& error) {
        EXPECT_EQ(error.network_kind(), request_error_kind::INSECURE_URL);
    }
    EXPECT_EQ(plain.hits, 0) << "nothing reached the plain-text address";

    // localhost is the same server under another origin (the certificate names both).
    const std::string other_origin = "https://localhost:" + std::to_string(server.port()) + "/api/servers";
    server.faults().push("/api/session", {.status = 302, .headers = {{"Location", other_origin}}});
    http.send(HttpRequest::get(server.url("/api/session")).bearer("launcher-token"));
    const auto first = server.faults().seen("/api/session");
    const auto second = server.faults().seen("/api/servers");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u) << "the redirect was followed";
    EXPECT_EQ(first[0].header("Authorization"), "Bearer launcher-token");
    EXPECT_EQ(second[0].header("Authorization"), std::nullopt);

    // A plain address is refused outright unless it is the loopback.
    EXPECT_THROW(http.send(HttpRequest::get("http://example.invalid/x")), RequestError);
    EXPECT_EQ(http.send(HttpRequest::get(plain.url("/here"))).status, 200);
}

TEST_F(VerifiedDownloadTest, LongRetryAfterIsHandedBackInsteadOfWaitedFor) {
    const struct {
        const char* value;
        bool waited;
    } cases[] = {
        {"999999999", false},
        {"Fri, 01 Jan 2300 00:00:00 GMT", false},
        {"61", false},
        {"60", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const size_t earlier = clock.waits().size();
        server.faults().push("/api/servers", {.status = 503, .headers = {{"Retry-After", c.value}}});
        server.faults().push("/api/servers", {.status = 200, .body = "{}"});
        const HttpResponse response = http.send(HttpRequest::get(server.url("/api/servers")));
        EXPECT_EQ(response.status, c.waited ? 200 : 503);
        const auto waits = clock.waits();
        EXPECT_EQ(std::vector<Clock::Duration>(waits.begin() + static_cast<long>(earlier), waits.end()),
                  c.waited ? std::vector<Clock::Duration>{std::chrono::seconds(60)}
                           : std::vector<Clock::Duration>{});
        server.faults().take("/api/servers");  // the 200 a refused wait left unused
    }
}

TEST_F(VerifiedDownloadTest, AnAbandonedRunStopsItsWaitsAndTransfers) {
    std::stop_source abandon;
    abandon.request_stop();
    HttpRequest request = HttpRequest::get(server.url("/api/servers"));
    request.stop = abandon.get_token();
    server.faults().push("/api/servers", {.status = 503, .headers = {{"Retry-After", "30"}}});
    try {
        http.send(request);
        ADD_FAILURE() << "no cancellation";
    } catch (const RequestError& error) {
        EXPECT_EQ(error.network_kind(), request_error_kind::CANCELLED);
    }
    EXPECT_EQ(clock.waits(), std::vector<Clock::Duration>{}) << "no wait once abandoned";
}

// A large file cut off halfway continues where it stopped; the digest still covers all of it.
TEST_F(VerifiedDownloadTest, ACutTransferOfALargeFileIsResumed) {
    std::string body(RESUME_MIN_BYTES + 123457, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7919 % 251);
    const size_t cut = body.size() / 2;

    CannedReply broken = file_reply(body);
    broken.cut_after = cut;
    server.faults().push(PATH, broken);
    EXPECT_EQ(refusal(spec(body, body.size())), request_error_kind::BROKEN_BODY);
    EXPECT_FALSE(fs::exists(target));

    server.faults().push(PATH, file_reply(body));
    std::uint64_t fetched = 0;
    download_verified(http, spec(body, body.size()), [&](std::size_t bytes) { fetched += bytes; });
    EXPECT_TRUE(file_matches(target, Digest::sha256(sha256_hex(body)), body.size()));
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"big.bin"});

    const auto asked = server.faults().seen(PATH);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].header("Range"), std::nullopt);
    const auto range = asked[1].header("Range");
    ASSERT_TRUE(range.has_value());
    const std::uint64_t kept = std::stoull(range->substr(6));
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, cut);
    EXPECT_EQ(asked[1].header("If-Range"), "\"v1\"");
    EXPECT_EQ(fetched, body.size() - kept) << "only the rest came over the network";
}

TEST_F(VerifiedDownloadTest, AServerThatIgnoresRangeIsReadFromTheStart) {
    const std::string body(RESUME_MIN_BYTES + 1000, 'r');
    CannedReply broken = file_reply(body);
    broken.cut_after = body.size() / 3;
    server.faults().push(PATH, broken);
    EXPECT_EQ(refusal(spec(body, body.size())), request_error_kind::BROKEN_BODY);

    CannedReply whole = file_reply(body);
    whole.ignore_range = true;
    server.faults().push(PATH, whole);
    download_verified(http, spec(body, body.size()));
    EXPECT_TRUE(server.faults().seen(PATH)[1].header("Range").has_value()) << "it was asked for the rest";
    EXPECT_TRUE(file_matches(target, Digest::sha256(sha256_hex(body)), body.size()));
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"big.bin"});
}

// Small files are not worth keeping: a cut one starts over.
TEST_F(VerifiedDownloadTest, ACutSmallFileIsFetchedWhole) {
    const std::string body(100000, 's');
    CannedReply broken = file_reply(body);
    broken.cut_after = body.size() / 2;
    server.faults().push(PATH, broken);
    EXPECT_EQ(refusal(spec(body, body.size())), request_error_kind::BROKEN_BODY);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{});
    // A killed run's temporary is no use to anyone: the next call clears it away.
    write_bytes(target.parent_path() / "big.bin.0a1b2c3d4e5f.part", body.substr(0, 1000));
    server.faults().push(PATH, file_reply(body));
    download_verified(http, spec(body, body.size()));
    EXPECT_EQ(server.faults().seen(PATH)[1].header("Range"), std::nullopt);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"big.bin"});
}

// Closing the window abandons a large download: its bytes stay, vouched for by their record,
// and the next call asks only for the rest.
TEST_F(VerifiedDownloadTest, AnAbandonedLargeDownloadIsResumed) {
    const std::string body = patterned(RESUME_MIN_BYTES + 123457);
    abandon_at(body, 6ull << 20, temp / "killed");
    EXPECT_EQ(names_in(target.parent_path()),
              (std::vector<std::string>{"big.bin.resume", "big.bin.resume.json"}));
    const std::uint64_t recorded = recorded_bytes(record());
    EXPECT_GE(recorded, 6ull << 20);
    EXPECT_EQ(recorded, fs::file_size(kept()));

    const auto resumed = resume_whole(body, recorded);
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(resumed->header("If-Range"), "\"v1\"");
}

// A pack file or an archive listed without its size is resumed all the same: the reply's
// Content-Length tells it is large, and its validator lets the rest be asked for.
TEST_F(VerifiedDownloadTest, ALargeFileListedWithoutItsSizeIsResumedToo) {
    const std::string body = patterned(RESUME_MIN_BYTES + 123457);
    const fs::path killed = temp / "killed";
    abandon_at(body, 6ull << 20, killed, false);
    const std::uint64_t recorded = recorded_bytes(killed / "big.bin.resume.json");
    EXPECT_GE(recorded, RESUME_CHECKPOINT_BYTES);
    restore(killed);
    const auto resumed = resume_whole(body, recorded, false);
    ASSERT_TRUE(resumed.has_value());
    EXPECT_EQ(resumed->header("If-Range"), "\"v1\"");

    // A small one, its size unlisted too, is not worth keeping.
    fs::remove_all(target.parent_path());
    const std::string small(100000, 's');
    CannedReply broken = file_reply(small);
    broken.cut_after = small.size() / 2;
    server.faults().push(PATH, broken);
    EXPECT_EQ(refusal(spec(small, std::nullopt)), request_error_kind::BROKEN_BODY);
    EXPECT_FALSE(fs::exists(target.parent_path()) && !fs::is_empty(target.parent_path()));
}

// A kill gives the download no chance to tidy up: what it finds on the disk mid-transfer is what
// the next run gets. The bytes up to the last checkpoint are trusted, nothing past them.
TEST_F(VerifiedDownloadTest, WhatAKillLeavesIsResumedFromTheLastCheckpoint) {
    const std::string body = patterned(RESUME_MIN_BYTES + 123457);
    const fs::path killed = temp / "killed";
    abandon_at(body, 6ull << 20, killed);
    const std::uint64_t recorded = recorded_bytes(killed / "big.bin.resume.json");
    EXPECT_GE(recorded, RESUME_CHECKPOINT_BYTES) << "a checkpoint was recorded on the way";
    EXPECT_LE(recorded, fs::file_size(killed / "big.bin.resume"));
    EXPECT_EQ(names_in(killed), (std::vector<std::string>{"big.bin.resume", "big.bin.resume.json"}))
        << "the bytes are written under the partial name from the start";

    restore(killed);
    // What other killed runs leave: a small file's temporary, a record caught mid-write.
    write_bytes(target.parent_path() / "big.bin.0a1b2c3d4e5f.part", "half");
    write_bytes(target.parent_path() / "big.bin.resume.json.tmp-12345", "{");
    EXPECT_TRUE(resume_whole(body, recorded).has_value());
}

// Left bytes are trusted only as far as their record vouches for them and they still hold;
// anything else starts over from the first byte.
TEST_F(VerifiedDownloadTest, PartialBytesThatDoNotHoldAreFetchedAgainWhole) {
    const std::string body = patterned(RESUME_MIN_BYTES + 123457);
    const fs::path killed = temp / "killed";
    abandon_at(body, 6ull << 20, killed);
    const std::uint64_t recorded = recorded_bytes(killed / "big.bin.resume.json");
    ASSERT_GT(recorded, 1000u);

    const auto edit_record = [&](const char* field, const Json& value) {
        auto json = read_json_object(record());
        ASSERT_TRUE(json.has_value());
        (*json)[field] = value;
        write_json_file(record(), *json);
    };
    struct Case {
        const char* name;
        std::function<void()> tamper;
        bool resumed;
    };
    const Case cases[] = {
        {"untouched", [] {}, true},
        {"shorter than recorded", [&] { fs::resize_file(kept(), recorded - 1); }, false},
        {"record claims more than the file holds", [&] { edit_record("bytes", fs::file_size(kept()) + 1); },
         false},
        {"record claims the whole file", [&] { edit_record("bytes", body.size()); }, false},
        {"a byte changed inside the recorded bytes",
         [&] {
             std::fstream file(kept(), std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(static_cast<std::streamoff>(recorded / 2));
             file.put(static_cast<char>(body[recorded / 2] ^ 1));
         },
         false},
        {"record of another file", [&] { edit_record("digest", std::string(64, 'a')); }, false},
        {"record of another address", [&] { edit_record("url", server.url("/other")); }, false},
        {"record unreadable", [&] { write_bytes(record(), "{\"bytes\": "); }, false},
        // what the record says goes into the request's If-Range
        {"a validator with a header of its own",
         [&] { edit_record("validator", "\"v1\"\r\nX-Injected: yes"); }, false},
        {"a validator with a NUL", [&] { edit_record("validator", std::string("\"v1\"\0x", 6)); }, false},
        {"no record", [&] { fs::remove(record()); }, false},
        {"a folder instead of the partial file",
         [&] {
             fs::remove(kept());
             fs::create_directory(kept());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore(killed);
        c.tamper();
        const size_t before = server.faults().seen(PATH).size();
        server.faults().push(PATH, file_reply(body));
        std::uint64_t fetched = 0;
        EXPECT_EQ(refusal(spec(body, body.size()), [&](std::size_t bytes) { fetched += bytes; }),
                  "downloaded");
        EXPECT_TRUE(file_matches(target, Digest::sha256(sha256_hex(body)), body.size()));
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"big.bin"});
        const auto asked = server.faults().seen(PATH);
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_FALSE(asked.back().header("X-Injected").has_value());
        EXPECT_EQ(range_start(asked.back()),
                  c.resumed ? std::optional<std::uint64_t>(recorded) : std::nullopt);
        EXPECT_EQ(fetched, c.resumed ? body.size() - recorded : body.size());
    }
}

#ifndef _WIN32
// The real thing: a process killed mid-transfer, with no chance to run a line of cleanup.
TEST_F(VerifiedDownloadTest, ADownloadKilledMidTransferIsResumedByTheNextRun) {
    const std::string body = patterned(RESUME_MIN_BYTES + 123457);
    server.faults().push(PATH, file_reply(body));
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        test::FakeClock own_clock;
        HttpSession own_http(own_clock, server.ca_file().string());
        std::uint64_t written = 0;
        try {
            download_verified(own_http, spec(body, body.size()), [&](std::size_t bytes) {
                written += bytes;
                if (written >= (6ull << 20))
                    ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
        }
        ::_exit(3);  // not killed: the parent sees it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(names_in(target.parent_path()),
              (std::vector<std::string>{"big.bin.resume", "big.bin.resume.json"}));
    const std::uint64_t recorded = recorded_bytes(record());
    EXPECT_GE(recorded, RESUME_CHECKPOINT_BYTES);
    EXPECT_LE(recorded, fs::file_size(kept()));

    server.faults().push(PATH, file_reply(body));
    download_verified(http, spec(body, body.size()));
    EXPECT_TRUE(file_matches(target, Digest::sha256(sha256_hex(body)), body.size()));
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"big.bin"});
    const auto asked = server.faults().seen(PATH);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(range_start(asked[1]), recorded);
}

#endif

}  // namespace
}  // namespace quillmar
