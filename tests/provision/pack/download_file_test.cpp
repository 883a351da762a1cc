#include <gtest/gtest.h>

#include "core/user_error.h"
#include "net/http_status_error.h"
#include "provision/pack/download_file.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using devserver::CannedReply;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Waits = std::vector<Clock::Duration>;

class DownloadFileTest : public test::StandInTest {
  protected:
    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};
    test::TempDir temp;
    const devserver::PackFile& file = server.data().files.front();
    const std::string path = "/downloads/files/" + file.path;
    const std::string& body = server.data().file_bytes.at(file.path);
    const fs::path target = temp / "game/mods/x.jar";

    void download(const std::string& digest) { download_file(http, clock, server.url(path), target, digest); }

    size_t requests() { return server.faults().seen(path).size(); }

    // Nothing under the final name and no temporary file left behind.
    void expect_nothing_written() {
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(fs::path(target).concat(".part")));
    }

    template <class Error>
    std::string failure(const std::string& digest) {
        try {
            download(digest);
        } catch (const Error& error) {
            return error.what();
        }
        ADD_FAILURE() << "no failure of the expected type";
        return {};
    }
};

TEST_F(DownloadFileTest, WritesTheVerifiedFileCreatingFoldersAndCountingBytes) {
    test::write_text(target, "an older version");
    size_t counted = 0;
    download_file(http, clock, server.url(path), target, file.sha256,
                  [&](size_t bytes) { counted += bytes; });
    EXPECT_EQ(test::read_text(target), body);
    EXPECT_EQ(counted, body.size());
    EXPECT_FALSE(fs::exists(fs::path(target).concat(".part")));
}

TEST_F(DownloadFileTest, BusyServerGetsOneMoreRequestAfterOneAndAHalfSeconds) {
    for (int status : {429, 503}) {
        test::FakeClock case_clock;
        HttpSession session(case_clock, server.ca_file().string());
        const size_t before = requests();
        // The session's own three retries come first; then the download's one extra request.
        server.faults().push(path, {.status = status}, 4);
        download_file(session, case_clock, server.url(path), target, file.sha256);
        EXPECT_EQ(test::read_text(target), body) << status;
        EXPECT_EQ(case_clock.waits(), (Waits{seconds(0), seconds(1), seconds(2), milliseconds(1500)}))
            << status;
        EXPECT_EQ(requests() - before, 5u) << status;
        fs::remove(target);
    }
}

TEST_F(DownloadFileTest, BusyTwiceFailsAndWritesNothing) {
    server.faults().push(path, {.status = 429}, 8);
    EXPECT_EQ(failure<HttpStatusError>(file.sha256),
              "HTTPError: 429 Client Error for url: " + server.url(path));
    EXPECT_EQ(requests(), 8u);
    EXPECT_EQ(clock.waits(), (Waits{seconds(0), seconds(1), seconds(2), milliseconds(1500), seconds(0),
                                    seconds(1), seconds(2)}));
    expect_nothing_written();
}

TEST_F(DownloadFileTest, OtherErrorStatusFailsWithoutAnotherRequest) {
    server.faults().push(path, {.status = 404, .body = R"({"detail": "Not Found"})"});
    EXPECT_EQ(failure<HttpStatusError>(file.sha256),
              "HTTPError: 404 Client Error for url: " + server.url(path));
    EXPECT_EQ(requests(), 1u);
    EXPECT_TRUE(clock.waits().empty());
    expect_nothing_written();
}

TEST_F(DownloadFileTest, BodyCutMidWayLeavesTheOldFileUnderItsName) {
    ASSERT_GT(body.size(), 200u);
    test::write_text(target, "the previous file");
    server.faults().push(path, {.pass_through = true, .cut_after = body.size() / 2});
    EXPECT_THROW(download(file.sha256), RequestError);
    EXPECT_EQ(test::read_text(target), "the previous file");
    EXPECT_FALSE(fs::exists(fs::path(target).concat(".part")));
}

TEST_F(DownloadFileTest, WrongDigestDeletesTheDownload) {
    const std::string wrong(64, '0');
    EXPECT_EQ(failure<UserError>(wrong), "Патч повреждён: x.jar");
    EXPECT_EQ(requests(), 1u);
    expect_nothing_written();
}

TEST_F(DownloadFileTest, MalformedDigestIsRefusedBeforeAnyRequest) {
    for (const std::string& digest : {file.sha256.substr(1), std::string(), std::string(63, 'a') + "g"}) {
        EXPECT_EQ(failure<UserError>(digest), "Нет sha256 для файла: x.jar") << digest;
        expect_nothing_written();
    }
    EXPECT_EQ(requests(), 0u);
}

}  // namespace
}  // namespace quillmar
