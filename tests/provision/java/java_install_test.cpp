#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "core/hashing.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "devserver/java_runtime.h"
#include "java_fakes.h"
#include "net/request_error.h"
#include "provision/java/java_install.h"
#include "support/fake_clock.h"
#include "support/recording_sink.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using devserver::CannedReply;
using devserver::JAVA_ASSETS_PATH;
using devserver::JavaLayout;

using StatusLine = test::RecordingSink::Line;

const StatusLine STARTED{"Скачиваем Java 17…", Tone::ok};
const StatusLine INSTALLING{"Устанавливаем Java 17…", Tone::ok};

TEST(JavaAssetsUrl, AsksForThisSystemsJre) {
    EXPECT_EQ(java_assets_url("https://vendor.test/", "aarch64"),
              std::string("https://vendor.test/v3/assets/latest/17/hotspot?os=") + JAVA_VENDOR_OS +
                  "&architecture=aarch64&image_type=jre&jvm_impl=hotspot&vendor=eclipse");
}

class JavaInstallTest : public test::StandInTest {
  protected:
    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};
    test::TempDir temp;
    test::RecordingSink sink;
    const fs::path runtime = temp / "app/runtime";
    const fs::path updates = temp / "app/updates";
    const fs::path managed = runtime / "temurin-17";
    const std::string os = JAVA_VENDOR_OS;

    JavaProvision setup(std::string vendor_base = {}) {
        JavaSearch search;
        search.runtime_dir = runtime;
        search.path_extensions = {""};
        search.system_roots = {temp / "jvm"};  // the machine's own runtimes stay out of sight
        return JavaProvision{
            http, vendor_base.empty() ? server.base_url() : vendor_base, runtime, updates, search, sink};
    }

    std::string archive_path(JavaLayout layout = JavaLayout::top_folder) {
        return "/java/" + devserver::java_archive_name(os, layout);
    }

    // The next vendor reply: the stand-in's own, with one package field changed.
    void next_package(const std::string& field, const Json& value,
                      JavaLayout layout = JavaLayout::top_folder) {
        Json reply = devserver::java_assets_reply(server.base_url(), os, "x64", layout);
        reply[0]["binary"]["package"][field] = value;
        server.faults().push(JAVA_ASSETS_PATH, CannedReply{200, reply.dump()});
    }

    std::string unreachable() {
        const std::string base = server.base_url();
        server.stop();
        return base;
    }

    std::vector<std::string> statuses() {
        std::vector<std::string> texts;
        for (const auto& line : sink.lines())
            texts.push_back(line.first);
        return texts;
    }
};

TEST_F(JavaInstallTest, GoodInstallLandsInTemurin17AndRunsAs17) {
    test::write_text(managed / "old-runtime.txt", "replaced as a whole");
    test::write_text(runtime / JAVA_STAGING_FOLDER / "leftover", "from an interrupted install");

    const std::string java = ensure_java(setup());

    EXPECT_EQ(java, path_utf8(managed / "bin/java"));
    EXPECT_EQ(java_major(java), 17);
    EXPECT_TRUE(fs::exists(managed / "release"));
    EXPECT_FALSE(fs::exists(managed / "old-runtime.txt"));
    EXPECT_FALSE(fs::exists(runtime / JAVA_STAGING_FOLDER));
    EXPECT_FALSE(fs::exists(updates / JAVA_ARCHIVE_NAME));
    const auto asked = server.faults().seen(JAVA_ASSETS_PATH);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].header("User-Agent"), "QuillmarLauncher/1.8.74");
    EXPECT_EQ(server.faults().seen(archive_path()).at(0).header("User-Agent"), "QuillmarLauncher/1.8.74");
    EXPECT_EQ(sink.lines(), (std::vector<StatusLine>{STARTED, INSTALLING}));
    // Found again by discovery as the managed runtime.
    EXPECT_EQ(ensure_java(setup()), java);
    EXPECT_EQ(server.faults().seen(JAVA_ASSETS_PATH).size(), 1u);
}

TEST_F(JavaInstallTest, TopFolderIsFlattenedSeveralFoldersAreKept) {
    for (JavaLayout layout : {JavaLayout::top_folder, JavaLayout::flat}) {
        next_package("size", devserver::java_runtime_archive(os, layout).size(), layout);
        EXPECT_EQ(install_temurin_17(setup()), path_utf8(managed / "bin/java"));
        EXPECT_TRUE(fs::exists(managed / "lib/README"));
        EXPECT_EQ(std::distance(fs::directory_iterator(managed), fs::directory_iterator()),
                  3);  // bin, lib, release
    }
}

// A checksum that can't verify anything stops the install before the download; a wrong one
// after it, and neither leaves a byte behind.
TEST_F(JavaInstallTest, ChecksumsDecideBeforeAnythingIsInstalled) {
    const std::string good = sha256_hex(devserver::java_runtime_archive(os, JavaLayout::top_folder));
    std::string upper = good;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        Json checksum;
        std::optional<std::string> refusal;
        bool downloaded;
    } cases[] = {
        {good.substr(1), JAVA_NO_VALID_SHA256, false},
        {nullptr, JAVA_NO_VALID_SHA256, false},
        {std::string(64, 'z'), JAVA_NO_VALID_SHA256, false},
        {std::string(64, 'a'), JAVA_SHA256_MISMATCH, true},
        {upper, std::nullopt, true},
    };
    size_t downloads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checksum.dump());
        fs::remove_all(managed);
        next_package("checksum", c.checksum);
        if (c.refusal) {
            try {
                install_temurin_17(setup());
                ADD_FAILURE() << "installed";
            } catch (const UserError& error) {
                EXPECT_EQ(error.what(), *c.refusal);
            }
            EXPECT_FALSE(fs::exists(updates / JAVA_ARCHIVE_NAME));
            EXPECT_FALSE(fs::exists(managed));
        } else {
            EXPECT_EQ(install_temurin_17(setup()), path_utf8(managed / "bin/java"));
        }
        downloads += c.downloaded;
        EXPECT_EQ(server.faults().seen(archive_path()).size(), downloads);
    }
}

// A play stopped while Java downloads, or at its unpack, leaves the runtime it would have
// replaced as it was and nothing of the install: no archive, no staging folder.
TEST_F(JavaInstallTest, AStopInTheDownloadOrTheUnpackLeavesTheOldRuntime) {
    struct StopAt : test::RecordingSink {
        std::stop_source stop;
        std::string status;  // the line the stop comes with
        void set_status(const std::string& text, Tone tone) override {
            RecordingSink::set_status(text, tone);
            if (text == status)
                stop.request_stop();
        }
    };
    const std::size_t archive_size = devserver::java_runtime_archive(os, JavaLayout::top_folder).size();
    ASSERT_GT(archive_size, 64u);
    for (const bool in_download : {true, false}) {
        SCOPED_TRACE(in_download ? "download" : "unpack");
        test::write_text(managed / "bin/java", "the runtime in use");
        // A trickle, so that the stop always finds the transfer under way.
        server.faults().push(archive_path(), {.pass_through = true,
                                              .paced_block = in_download ? 16u : archive_size,
                                              .pace = std::chrono::milliseconds(50)});
        StopAt stopping;
        stopping.status = in_download ? "" : "Устанавливаем Java 17…";
        JavaProvision stoppable = setup();
        JavaProvision provision{stoppable.http,       stoppable.vendor_base, stoppable.runtime_dir,
                                stoppable.update_dir, stoppable.search,      stopping};
        provision.stop = stopping.stop.get_token();
        std::jthread asker;
        if (in_download)
            asker = std::jthread([&] {
                while (server.faults().seen(archive_path()).empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                stopping.stop.request_stop();
            });
        EXPECT_THROW(install_temurin_17(provision), UserError);
        if (asker.joinable())
            asker.join();
        EXPECT_EQ(test::read_text(managed / "bin/java"), "the runtime in use");
        EXPECT_EQ(stopping.statuses().back(), in_download ? "Скачиваем Java 17…" : "Устанавливаем Java 17…");
        std::vector<std::string> left;
        for (const fs::path& folder : {runtime, updates})
            for (const auto& entry : fs::directory_iterator(folder))
                left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"temurin-17"});
    }
}

// The figures travel as bytes for the status line to show; the status itself never carries them.
TEST_F(JavaInstallTest, ProgressGoesInBytesTheStatusStaysWithoutFigures) {
    const std::string body(5 * 1048576 + 1000, 'x');  // not an archive: the install fails after the download
    const std::string link = server.url("/java/big.tar.gz");
    const struct {
        Json size;
        std::uint64_t total;
    } cases[] = {{body.size(), body.size()}, {0, 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.dump());
        sink.clear();
        Json reply = devserver::java_assets_reply(server.base_url(), os, "x64");
        reply[0]["binary"]["package"] = {{"link", link}, {"checksum", sha256_hex(body)}, {"size", c.size}};
        server.faults().push(JAVA_ASSETS_PATH, CannedReply{200, reply.dump()});
        server.faults().push("/java/big.tar.gz", CannedReply{200, body, "application/octet-stream"});
        EXPECT_THROW(install_temurin_17(setup()), std::exception);
        EXPECT_EQ(statuses(), (std::vector<std::string>{STARTED.first, INSTALLING.first}));
        const auto reports = sink.reports();
        ASSERT_GE(reports.size(), 21u) << "one a written block of 256 KiB";
        std::uint64_t before = 0;
        for (const auto& report : reports) {
            EXPECT_EQ(report.unit, StepProgress::Unit::bytes);
            EXPECT_EQ(report.total, c.total);
            EXPECT_GT(report.done, before);
            before = report.done;
        }
        EXPECT_EQ(reports.back().done, body.size());
    }
}

// The vendor lists the archive's size: a download cut at 6 of 10 MiB keeps what it verified, and
// the next install asks only for the rest.
TEST_F(JavaInstallTest, ACutArchiveDownloadResumesFromWhatWasKept) {
    std::string body(10 << 20, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7919 % 251);
    const std::string path = "/java/big.zip";
    Json reply = devserver::java_assets_reply(server.base_url(), os, "x64");
    reply[0]["binary"]["package"] = {
        {"link", server.url(path)}, {"checksum", sha256_hex(body)}, {"size", body.size()}};
    const std::vector<std::pair<std::string, std::string>> ranges = {{"ETag", "\"jre-17\""},
                                                                     {"Accept-Ranges", "bytes"}};
    CannedReply cut{200, body, "application/octet-stream", ranges};
    cut.cut_after = 6 << 20;
    server.faults().push(JAVA_ASSETS_PATH, CannedReply{200, reply.dump()});
    server.faults().push(path, cut);
    EXPECT_THROW(install_temurin_17(setup()), std::exception);

    server.faults().push(JAVA_ASSETS_PATH, CannedReply{200, reply.dump()});
    server.faults().push(path, CannedReply{200, body, "application/octet-stream", ranges});
    EXPECT_THROW(install_temurin_17(setup()), std::exception);  // not an archive: it fails at the unpack
    const auto asked = server.faults().seen(path);
    ASSERT_EQ(asked.size(), 2u);
    const auto range = asked[1].header("Range");
    ASSERT_TRUE(range.has_value()) << "the whole archive was fetched again";
    EXPECT_GT(std::stoull(range->substr(6)), 0u);
    EXPECT_EQ(asked[1].header("If-Range"), "\"jre-17\"");
}

TEST_F(JavaInstallTest, EmptyOrShapelessOfferIsRefused) {
    for (const std::string body :
         {"[]", "{}", R"([{"binary": {}}])", R"([{"binary": {"package": {"size": 1}}}])"}) {
        server.faults().push(JAVA_ASSETS_PATH, CannedReply{200, body});
        try {
            install_temurin_17(setup());
            ADD_FAILURE() << body;
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), JAVA_NOT_OFFERED) << body;
        }
    }
}

TEST_F(JavaInstallTest, Java17PresentMeansNoRequest) {
    const fs::path s17 = temp / "jvm/java-17/bin/java";
    test::write_fake_java(s17, test::openjdk_line("17.0.10"));
    test::write_fake_java(runtime / "other/bin/java", test::openjdk_line("21.0.2"));
    EXPECT_EQ(ensure_java(setup()), path_utf8(s17));
    EXPECT_TRUE(server.faults().seen(JAVA_ASSETS_PATH).empty());
    EXPECT_TRUE(sink.lines().empty());
}

TEST_F(JavaInstallTest, VendorUnreachableFallsBackToANewerRuntime) {
    const fs::path s21 = temp / "jvm/java-21/bin/java";
    test::write_fake_java(s21, test::openjdk_line("21.0.2"));
    EXPECT_EQ(ensure_java(setup(unreachable())), path_utf8(s21));
    EXPECT_EQ(
        sink.lines(),
        (std::vector<StatusLine>{
            STARTED, {"Java 17 не скачалась (ConnectionError) — временный запуск на 21.", Tone::warn}}));
}

TEST_F(JavaInstallTest, FailureNamesItsTypeInTheWarning) {
    test::write_fake_java(temp / "jvm/java-21/bin/java", test::openjdk_line("21.0.2"));
    next_package("checksum", std::string(64, 'a'));
    ensure_java(setup());
    EXPECT_EQ(sink.lines().back(),
              (StatusLine{"Java 17 не скачалась (UserError) — временный запуск на 21.", Tone::warn}));

    server.faults().push(JAVA_ASSETS_PATH, CannedReply{404, R"({"detail": "Not Found"})"});
    ensure_java(setup());
    EXPECT_EQ(sink.lines().back(),
              (StatusLine{"Java 17 не скачалась (HTTPError) — временный запуск на 21.", Tone::warn}));
}

TEST_F(JavaInstallTest, VendorUnreachableWithNothingPresentReachesTheCaller) {
    try {
        ensure_java(setup(unreachable()));
        ADD_FAILURE() << "no failure";
    } catch (const RequestError& error) {
        EXPECT_EQ(error.network_kind(), "ConnectionError");
    }
    EXPECT_EQ(sink.lines(), std::vector<StatusLine>{STARTED});
}

TEST_F(JavaInstallTest, StandInOffersEachSystemItsOwnArchive) {
    const std::string windows =
        devserver::java_assets_reply(server.base_url(), "windows", "x64")[0]["binary"]["package"]["link"];
    EXPECT_TRUE(windows.ends_with(".zip")) << windows;
    const HttpResponse reply = http.send(HttpRequest::get(windows));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, devserver::java_runtime_archive("windows", JavaLayout::top_folder));
    EXPECT_EQ(http.send(HttpRequest::get(server.url("/java/..%2Fetc%2Fpasswd"))).status, 404);
}

TEST_F(JavaInstallTest, RuntimeWithoutALauncherIsRefused) {
    if (os == "windows")
        GTEST_SKIP() << "needs a runtime for another system";
    // Another system's runtime: everything checks out but nothing here can start.
    const Json reply = devserver::java_assets_reply(server.base_url(), "windows", "x64");
    server.faults().push(JAVA_ASSETS_PATH, CannedReply{200, reply.dump()});
    try {
        install_temurin_17(setup());
        ADD_FAILURE() << "installed";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), JAVA_LAUNCHER_MISSING);
    }
    EXPECT_TRUE(fs::exists(managed / "bin/javaw.exe"));
}

}  // namespace
}  // namespace quillmar
