/*
 * Exercises the downloader against a local HTTPS server whose replies can be replaced per path.
 * Queued faults are used up first, after which the server gives the real file again, and its
 * request log shows what was fetched and how often. The tests cover reuse of good files, one retry
 * after a bad body, refusal of malformed items and the parsing of digest files.
 */
#include <gtest/gtest.h>

#include "core/hashing.h"
#include "core/user_error.h"
#include "gamelib/downloads.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar::gamelib {
namespace {

using devserver::CannedReply;

// Member order matters: the session uses the clock, the downloader the session, the callbacks
// write to the status list, and the reporter takes the callbacks. Each is declared after what it
// needs.
class Downloads : public test::StandInTest {
  protected:
    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};
    Downloader downloader{http, 4};
    test::TempDir dir;
    std::vector<std::string> statuses;
    ProgressCallbacks callbacks{[this](const std::string& text) { statuses.push_back(text); }, {}};
    Reporter reporter{callbacks};

    // Every asset object the stand-in serves, as download items into dir.
    std::vector<DownloadItem> assets() {
        std::vector<DownloadItem> items;
        for (const auto& [path, bytes] : server.game().files)
            if (path.starts_with(devserver::MOJANG_RESOURCES_PREFIX))
                items.push_back({server.url(path), dir / path.substr(1), sha1_hex(bytes), bytes.size()});
        return items;
    }

    // The server logs by path, so the base URL is cut off first. The count covers the whole test,
    // not just the latest call.
    size_t seen(const DownloadItem& item) {
        return server.faults().seen(item.url.substr(server.base_url().size())).size();
    }
    std::string path_of(const DownloadItem& item) { return item.url.substr(server.base_url().size()); }
};

TEST_F(Downloads, FetchesVerifiesAndThenLeavesGoodFilesAlone) {
    const auto items = assets();
    // Guards the fixed indexes used below; with too few items they would run past the end.
    ASSERT_GE(items.size(), 10u);
    const auto first = downloader.ensure(items, reporter, "Тест");
    EXPECT_EQ(first.files_downloaded, static_cast<int>(items.size()));
    for (const auto& item : items) {
        EXPECT_TRUE(file_matches(item.target, Digest::sha1(item.sha1), item.size)) << item.url;
        EXPECT_EQ(seen(item), 1u);
    }

    // One file spoiled on disk, one gone: only those two are fetched again.
    test::write_text(items[0].target, "spoiled");
    // Index 0 now has wrong content and index 1 no file. Both counts rise from 1 to 2, while the
    // untouched index 2 stays at 1.
    std::filesystem::remove(items[1].target);
    const auto second = downloader.ensure(items, reporter, "Тест");
    EXPECT_EQ(second.files_downloaded, 2);
    EXPECT_EQ(seen(items[0]), 2u);
    EXPECT_EQ(seen(items[1]), 2u);
    EXPECT_EQ(seen(items[2]), 1u);
    EXPECT_TRUE(file_matches(items[0].target, Digest::sha1(items[0].sha1), items[0].size));

    const auto third = downloader.ensure(items, reporter, "Тест");
    EXPECT_EQ(third.files_downloaded, 0);
    EXPECT_EQ(statuses.back(), "Тест: все файлы на месте");
}

TEST_F(Downloads, ABodyWithTheWrongDigestIsTriedOnceMoreThenRefused) {
    auto item = assets().at(0);
    // One bad reply is queued, so the second try within the same call gets the real file.
    server.faults().push(path_of(item), {.body = "not the file", .content_type = "application/octet-stream"});
    downloader.ensure_one(item);
    EXPECT_TRUE(file_matches(item.target, Digest::sha1(item.sha1), item.size)) << "the second try was good";

    std::filesystem::remove(item.target);
    // Two bad replies use up both tries, so the error reaches the caller. The file is removed
    // first because a good one would not be fetched again.
    server.faults().push(path_of(item), {.body = "not the file", .content_type = "application/octet-stream"},
                         2);
    try {
        downloader.ensure_one(item);
        FAIL() << "accepted a wrong file";
    } catch (const UserError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Файл " + item.url + " пришёл повреждённым: размер или SHA-1 не совпадают.");
    }
    EXPECT_FALSE(std::filesystem::exists(item.target));
    // The folder held only this target, so an empty folder also rules out leftovers under other
    // names.
    EXPECT_TRUE(std::filesystem::is_empty(item.target.parent_path())) << "no .part left behind";
}

TEST_F(Downloads, AnOverlongBodyIsCutOff) {
    auto item = assets().at(0);
    // The body is 300000 bytes longer than the item's size and is queued twice, so a retry meets
    // it as well.
    const std::string huge(*item.size + 300000, 'x');
    server.faults().push(path_of(item), {.body = huge, .content_type = "application/octet-stream"}, 2);
    EXPECT_THROW(downloader.ensure_one(item), UserError);
    EXPECT_FALSE(std::filesystem::exists(item.target));
}

TEST_F(Downloads, ErrorStatusNamesTheAddress) {
    // The digest is well formed, 40 hex digits, so the item passes its own checks and the failure
    // comes from the 404.
    DownloadItem item{server.url("/mojang/libraries/no/such.jar"), dir / "such.jar", std::string(40, 'a'), 1};
    try {
        downloader.ensure_one(item);
        FAIL();
    } catch (const UserError& error) {
        EXPECT_EQ(std::string(error.what()), "Не удалось загрузить " + item.url + ": сервер ответил 404.");
    }
}

TEST_F(Downloads, ItemsMustBeHttpsAndCarryADigest) {
    EXPECT_THROW(downloader.ensure_one({"http://127.0.0.1/x", dir / "x", std::string(40, 'a'), 1}),
                 UserError);
    EXPECT_THROW(downloader.ensure_one({server.url("/x"), dir / "x", "", 1}), UserError);
    // The addresses and digests differ but the target is the same, so one file would overwrite the
    // other. The whole list is refused.
    EXPECT_THROW(downloader.ensure({{server.url("/x"), dir / "x", std::string(40, 'a'), 1},
                                    {server.url("/y"), dir / "x", std::string(40, 'b'), 1}},
                                   reporter, "Тест"),
                 UserError)
        << "two files for one place";
}

TEST_F(Downloads, TheMavensDigestFile) {
    const auto& files = server.game().files;
    const std::string& installer = server.game().installer_path;
    EXPECT_EQ(downloader.fetch_sha1(server.url(installer)), sha1_hex(files.at(installer)));
    // Digest files may hold upper-case digits followed by a file name; the result is the bare
    // digest in lower case.
    server.faults().push(installer + ".sha1",
                         {.body = "0123456789ABCDEF0123456789ABCDEF01234567  forge.jar\n"});
    EXPECT_EQ(downloader.fetch_sha1(server.url(installer)), "0123456789abcdef0123456789abcdef01234567");
    // An error page served with a success status must not pass for a digest.
    server.faults().push(installer + ".sha1", {.body = "<html>nope</html>"});
    EXPECT_THROW(downloader.fetch_sha1(server.url(installer)), UserError);
}

}  // namespace
}  // namespace quillmar::gamelib
