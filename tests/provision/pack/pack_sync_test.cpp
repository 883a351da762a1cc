#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/disk_space.h"
#include "core/hashing.h"
#include "core/json_file.h"
#include "core/user_error.h"
#include "provision/game_folder_lock.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_sync.h"
#include "provision/test_archives.h"
#include "support/fake_clock.h"
#include "support/recording_sink.h"
#include "support/small_disk.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const char* META_PATH = "/downloads/pack.json";

class PackSyncTest : public test::StandInTest {
  protected:
    test::FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};
    PackMetaCache cache{clock};
    test::RecordingSink sink;
    test::TempDir temp;
    fs::path game = temp / "game";
    fs::path updates = temp / "updates";
    const std::vector<devserver::PackFile>& files = server.data().files;

    void ensure_pack() {
        quillmar::ensure_pack(PackSyncSetup{http, server.base_url(), game, updates, cache, clock, sink});
    }
    // The next metadata fetch gets `document`; the cache is expired first.
    void serve_meta(const Json& document) {
        clock.advance(seconds(121));
        server.faults().push(META_PATH, {.status = 200, .body = document.dump()});
    }
    // The stand-in's file, listed by a URL relative to the API.
    Json entry(size_t index) const {
        return {{"path", files[index].path},
                {"url", "downloads/files/" + files[index].path},
                {"sha256", files[index].sha256}};
    }
    Json meta(const Json& entries, const std::string& version = "v1") const {
        return {{"version", version}, {"files", entries}};
    }
    size_t requests(size_t index) {
        return server.faults().seen("/downloads/files/" + files[index].path).size();
    }
    size_t file_requests() {
        size_t total = 0;
        for (size_t i = 0; i < files.size(); ++i)
            total += requests(i);
        return total;
    }
    std::optional<Json> record() const { return read_json_object(game / ".quillmar_pack.json"); }
    bool in_place(size_t index) const {
        const fs::path path = game / files[index].path;
        return fs::exists(path) && sha256_file(path) == files[index].sha256;
    }

    std::string failure() {
        try {
            ensure_pack();
        } catch (const std::exception& error) {
            return error.what();
        }
        ADD_FAILURE() << "the synchronisation succeeded";
        return {};
    }
};

// A disk that fills during a pack update: the player is told in the launcher's own words, the
// record vouches for nothing cut short, and once there is room the same update completes. An
// archive whose files come to more than there is room for is refused before anything is written.
TEST_F(PackSyncTest, AFullDiskStopsAnUpdateCleanlyAndTheUpdateCompletesOnceThereIsRoom) {
    test::SmallDisk disk(temp / "disk", 512 << 10);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    game = disk.path() / "game";
    serve_meta(meta(Json::array({entry(0)})));
    ensure_pack();

    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7919 % 251);
    server.faults().push("/downloads/files/mods/big.jar",
                         {.status = 200, .body = big, .content_type = "application/java-archive"}, 2);
    const Json update = meta(
        {entry(0),
         {{"path", "mods/big.jar"}, {"url", "downloads/files/mods/big.jar"}, {"sha256", sha256_hex(big)}}},
        "v2");
    serve_meta(update);
    EXPECT_EQ(failure(), "Ошибка загрузки патчей: mods/big.jar: " + std::string(DISK_FULL));
    EXPECT_EQ((*record())["version"], "v1") << "the record must not vouch for the update";
    EXPECT_FALSE(fs::exists(game / "mods/big.jar"));

    ASSERT_TRUE(disk.resize(4 << 20));
    serve_meta(update);
    ensure_pack();
    EXPECT_EQ((*record())["version"], "v2");
    EXPECT_EQ(sha256_file(game / "mods/big.jar"), sha256_hex(big));

    // Text configs deflate many times over: the archive is small, what it unpacks to is not.
    const fs::path zip = temp / "configs.zip";
    test::write_archive(zip, test::ArchiveFormat::zip,
                        {{"config/huge.toml", test::ArchiveMember::Kind::file, std::string(8 << 20, 'x')}});
    const std::string zip_bytes = test::read_text(zip);
    ASSERT_LT(zip_bytes.size(), 64u << 10);
    server.faults().push("/downloads/bootstrap/configs.zip",
                         {.status = 200, .body = zip_bytes, .content_type = "application/zip"});
    serve_meta(
        {{"version", "v3"},
         {"bootstrap",
          {{"version", "b9"}, {"url", "downloads/bootstrap/configs.zip"}, {"sha256", sha256_hex(zip_bytes)}}},
         {"files", Json::array()}});
    EXPECT_TRUE(failure().starts_with("Не хватает места на диске: нужно 8 МБ, свободно "));
    EXPECT_FALSE(fs::exists(game / "config/huge.toml"));
    for (const auto& item : fs::directory_iterator(game))
        EXPECT_FALSE(item.path().filename().string().starts_with(".quillmar-unpack-")) << item.path();
    EXPECT_EQ((*record())["version"], "v2");
}

TEST_F(PackSyncTest, FirstRunUnpacksTheArchiveAndLaterRunsConfirmWithoutDownloads) {
    ensure_pack();
    const std::string archive_path = "/downloads/bootstrap/" + server.data().bootstrap_name;
    EXPECT_EQ(server.faults().seen(archive_path).size(), 1u);
    EXPECT_EQ(file_requests(), 0u) << "every file came with the archive";
    EXPECT_TRUE(fs::exists(updates / "pack-bootstrap.zip"));
    const auto first = record();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["version"], server.data().pack_version);
    EXPECT_EQ((*first)["bootstrap"], server.data().pack_version);
    ASSERT_EQ((*first)["files"].size(), files.size());
    for (size_t i = 0; i < files.size(); i += 41) {
        const Json& fingerprint = (*first)["files"][files[i].path];
        EXPECT_EQ(fingerprint["sha256"], files[i].sha256);
        EXPECT_EQ(fingerprint["size"], files[i].size);
        EXPECT_EQ(fingerprint["mtime_ns"], file_stat_sig(game / files[i].path)->mtime_ns);
    }
    // The archive's bytes, then its members as they are unpacked.
    const auto reports = sink.reports();
    const auto downloaded = std::find_if(reports.rbegin(), reports.rend(), [](const StepProgress& step) {
        return step.caption == PACK_DOWNLOAD_CAPTION;
    });
    ASSERT_NE(downloaded, reports.rend());
    EXPECT_EQ(downloaded->done, server.data().bootstrap_zip.size());
    EXPECT_EQ(downloaded->total, server.data().bootstrap_zip.size());
    EXPECT_EQ(reports.back().caption, PACK_UNPACK_CAPTION);
    EXPECT_EQ(reports.back().unit, StepProgress::Unit::files);
    EXPECT_GE(reports.back().total, files.size());
    EXPECT_EQ(reports.back().done, reports.back().total);
    EXPECT_TRUE(sink.statuses().empty()) << "the caller announces the step";

    clock.advance(seconds(60));
    ensure_pack();  // metadata from the cache, files on their fingerprints
    EXPECT_EQ(server.faults().seen(META_PATH).size(), 1u);
    clock.advance(seconds(61));
    ensure_pack();
    EXPECT_EQ(server.faults().seen(META_PATH).size(), 2u);
    EXPECT_EQ(server.faults().seen(archive_path).size(), 1u);
    EXPECT_EQ(file_requests(), 0u);
    EXPECT_EQ(record(), first);
}

// An unchanged pack whose record still holds leaves the record file alone; a file touched
// without a change passes on its digest and the record takes its new time.
TEST_F(PackSyncTest, TheRecordIsRewrittenOnlyWhenAFingerprintMoved) {
    ensure_pack();
    const fs::path record_file = game / ".quillmar_pack.json";
    const auto old_time = fs::last_write_time(record_file) - std::chrono::hours(1);
    fs::last_write_time(record_file, old_time);
    ensure_pack();
    EXPECT_EQ(fs::last_write_time(record_file), old_time) << "rewritten with nothing to change";

    const fs::path touched = game / files[3].path;
    fs::last_write_time(touched, fs::last_write_time(touched) - std::chrono::hours(2));
    ensure_pack();
    EXPECT_EQ(file_requests(), 0u);
    EXPECT_EQ((*record())["files"][files[3].path]["mtime_ns"], file_stat_sig(touched)->mtime_ns);
    EXPECT_EQ((*record())["files"].size(), files.size());
}

TEST_F(PackSyncTest, NewVersionDownloadsOnlyTheFilesThatAreWrong) {
    serve_meta(meta({entry(0), entry(1), entry(2)}));
    ensure_pack();
    EXPECT_TRUE(in_place(0) && in_place(1) && in_place(2));
    EXPECT_EQ(sink.reports().back().unit, StepProgress::Unit::files) << "no size is listed";
    EXPECT_EQ(sink.reports().back().done, 3u);
    EXPECT_EQ(sink.reports().back().total, 3u);

    test::write_text(game / files[1].path, "damaged by hand");
    serve_meta(meta({entry(0), entry(1), entry(2)}, "v2"));
    ensure_pack();
    EXPECT_TRUE(in_place(1));
    EXPECT_EQ(requests(0), 1u);
    EXPECT_EQ(requests(1), 2u);
    EXPECT_EQ(requests(2), 1u);
    EXPECT_EQ((*record())["version"], "v2");
}

TEST_F(PackSyncTest, FailedDownloadsDontStopTheOthersAndLeaveTheRecordUnwritten) {
    Json entries = Json::array();
    for (size_t i = 0; i < 8; ++i) {
        entries.push_back(entry(i));
        if (i % 2 == 0 || i == 7)  // five of eight
            server.faults().push("/downloads/files/" + files[i].path, {.status = 404, .body = "{}"});
    }
    serve_meta(meta(entries));
    const std::string message = failure();
    ASSERT_TRUE(message.starts_with("Ошибка загрузки патчей: ")) << message;
    size_t listed = 1;
    for (size_t at = message.find("; "); at != std::string::npos; at = message.find("; ", at + 2))
        ++listed;
    EXPECT_EQ(listed, 3u) << message;
    // The player's words: no client's English, no addresses (those go to the launcher's log).
    EXPECT_NE(message.find(": сервер ответил ошибкой 404"), std::string::npos) << message;
    EXPECT_EQ(message.find("http"), std::string::npos) << message;
    EXPECT_EQ(message.find("Error"), std::string::npos) << message;
    for (size_t i : {1, 3, 5})
        EXPECT_TRUE(in_place(i)) << files[i].path;
    for (size_t i : {0, 2, 4, 6, 7})
        EXPECT_FALSE(fs::exists(game / files[i].path)) << files[i].path;
    EXPECT_FALSE(record());
    EXPECT_EQ(sink.reports().back().done, 8u) << "failed files count as finished";
}

TEST_F(PackSyncTest, EntryPathsOutsideTheGameFolderFailTheRun) {
    const std::string absolute = (temp / "evil.jar").string();
    for (const std::string path : {"../evil.jar", "mods/../../evil.jar", absolute.c_str(), "mods/.."}) {
        Json bad = entry(1);
        bad["path"] = path;
        serve_meta(meta({entry(0), bad}));
        EXPECT_EQ(failure(), "patch path escapes game directory") << path;
    }
    EXPECT_EQ(file_requests(), 0u) << "the plan is checked before anything is downloaded";
    EXPECT_FALSE(fs::exists(temp / "evil.jar"));
}

TEST_F(PackSyncTest, MalformedDigestOfADownloadableEntryFailsBeforeAnyDownload) {
    Json bad = entry(1);
    bad["sha256"] = files[1].sha256.substr(1);
    serve_meta(meta({entry(0), bad}));
    EXPECT_EQ(failure(), "Патч без sha256: " + files[1].path);
    EXPECT_EQ(file_requests(), 0u);
}

TEST_F(PackSyncTest, BootstrapOutsideTheApiOriginIsRefused) {
    const std::string plain_http = "http://127.0.0.1:" + std::to_string(server.port()) + "/downloads/b.zip";
    for (const std::string& url : {std::string("https://cdn.example.net/b.zip"), plain_http}) {
        serve_meta(
            {{"version", "v1"},
             {"bootstrap", {{"version", "b1"}, {"url", url}, {"sha256", server.data().bootstrap_sha256}}}});
        EXPECT_EQ(failure(), "Bootstrap пака без безопасного URL/sha256.") << url;
    }
    EXPECT_FALSE(fs::exists(updates / "pack-bootstrap.zip"));
}

TEST_F(PackSyncTest, PathListedTwiceIsDownloadedOnce) {
    serve_meta(meta({entry(0), entry(0), entry(1)}));
    ensure_pack();
    EXPECT_EQ(requests(0), 1u);
    EXPECT_TRUE(in_place(0));

    Json other = entry(0);
    other["sha256"] = files[1].sha256;
    serve_meta(meta({entry(0), other}, "v2"));
    EXPECT_EQ(failure(), "Описание сборки повреждено: " + files[0].path + " указан дважды с разными sha256.");
}

// The launcher's own files and its temporaries are not the pack's to write, however the
// path spells them (case, Windows' trailing dots, backslashes, a link on the way).
TEST_F(PackSyncTest, EntriesNamingTheLaunchersOwnFilesAreRefused) {
    fs::create_directories(game / "config/quillmar-local");
    fs::create_directory_symlink(game / "config/quillmar-local", game / "inner");
    const char* refused[] = {
        ".quillmar.lock",
        ".QUILLMAR_PACK.json",
        "./.quillmar_client_defaults",
        ".quillmar_pack.json. ",
        "config/quillmar-local/session.json",
        "config\\Quillmar-Local\\open_singleplayer.flag",
        "config/quillmar-local",
        "inner/session.json",
        "config/vexomauth/public-key.pem",
        "mods/a.jar.part",
        "mods/a.jar.0123456789ab.part",
        "mods/big.jar.resume",
        "mods/big.jar.resume.json",
        "options.txt.tmp-8812",
        ".quillmar-unpack-0d6c6f7e/mods/a.jar",
    };
    for (const char* path : refused) {
        Json bad = entry(1);
        bad["path"] = path;
        serve_meta(meta({entry(0), bad}));
        EXPECT_EQ(failure(), PATCH_PATH_ESCAPES) << path;
    }
    EXPECT_EQ(file_requests(), 0u) << "refused before anything is downloaded";
    EXPECT_FALSE(fs::exists(game / ".quillmar_pack.json"));
    EXPECT_FALSE(fs::exists(game / "config/quillmar-local/session.json"));

    // Names merely like them are the pack's.
    const char* allowed[] = {"mods/quillmar.lock.jar", "config/quillmar-localized.toml",
                             "config/vexomauth/other.pem", "mods/part.jar", "config/x.partial"};
    Json entries = Json::array();
    for (size_t i = 0; i < std::size(allowed); ++i) {
        Json good = entry(i);
        good["path"] = allowed[i];
        entries.push_back(good);
    }
    serve_meta(meta(entries, "v2"));
    ensure_pack();
    for (size_t i = 0; i < std::size(allowed); ++i)
        EXPECT_EQ(sha256_file(game / allowed[i]), files[i].sha256) << allowed[i];
}

// A run that was killed leaves its temporaries; the next sync removes them, and nothing else:
// not resume state with its part, not the game's own folders, not what a link leads to.
TEST_F(PackSyncTest, StaleTemporariesAreSweptAndEverythingElseKept) {
    const char* stale[] = {
        "mods/a.jar.0123456789ab.part",
        "versions/1.20.1-forge/1.20.1-forge.jar.part",
        "options.txt.tmp-12345678901234567890",
        ".quillmar_pack.json.tmp-7",
        "config/deep/er/f.toml.tmp-00000000000000000001",
        "mods/big.jar.resume.json.tmp-3",
        ".quillmar-unpack-0d6c6f7e/mods/a.jar",  // an unpack's staging folder, removed whole
    };
    const char* kept[] = {
        "mods/big.jar.resume",
        "mods/big.jar.resume.json",
        "mods/big.jar.abcdefabcdef.part",  // the part its resume state keeps
        "mods/huge.jar.resume.json",
        "mods/huge.jar.part",
        "mods/notes.part.txt",
        "mods/x.tmp",
        "mods/x.tmp-abc",
        "config/deep/er/f.toml.tmp-1",  // too few digits for the writer's: a player's backup
        "saves/World/region/r.0.0.mca.tmp-5",
        "logs/latest.log.part",
        "config/a.toml",
    };
    for (const char* path : stale)
        test::write_text(game / path, "left by a killed run");
    for (const char* path : kept)
        test::write_text(game / path, "keep");
    fs::create_directories(game / "mods/folder.part");
    test::write_text(temp / "outside.jar.part", "not the game folder's");
    fs::create_symlink(temp / "outside.jar.part", game / "mods/link.jar.part");
    fs::create_directories(temp / "elsewhere");
    test::write_text(temp / "elsewhere/far.jar.part", "not the game folder's");
    fs::create_directory_symlink(temp / "elsewhere", game / "linked");

    serve_meta(meta(Json::array({entry(0)})));
    ensure_pack();
    for (const char* path : stale)
        EXPECT_FALSE(fs::exists(game / path)) << path;
    EXPECT_FALSE(fs::exists(game / ".quillmar-unpack-0d6c6f7e"));
    for (const char* path : kept)
        EXPECT_EQ(test::read_text(game / path), "keep") << path;
    EXPECT_TRUE(fs::is_directory(game / "mods/folder.part"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(game / "mods/link.jar.part")));
    EXPECT_TRUE(fs::exists(temp / "outside.jar.part"));
    EXPECT_TRUE(fs::exists(temp / "elsewhere/far.jar.part"));
    EXPECT_TRUE(in_place(0));
}

// Two runs on one game folder would write the same files: the second is refused while the
// first holds the folder, and goes through once it is done.
TEST_F(PackSyncTest, ASecondRunOnTheSameFolderIsRefusedWhileOneHoldsIt) {
    serve_meta(meta(Json::array({entry(0)})));
    {
        const GameFolderLock first(game);
        try {
            ensure_pack();
            ADD_FAILURE() << "a second run wrote the folder";
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), GAME_FOLDER_BUSY);
        }
        EXPECT_EQ(requests(0), 0u);
    }
    ensure_pack();
    EXPECT_EQ(sha256_file(game / files[0].path), files[0].sha256);
}

TEST_F(PackSyncTest, FilesWithoutAUsableUrlAreNeverDownloadedNorTrusted) {
    test::write_text(game / files[1].path, "wrong bytes");
    Json offsite = entry(1);
    offsite["url"] = "https://cdn.example.net/" + files[1].path;
    Json no_url = entry(2);
    no_url.erase("url");
    serve_meta(meta({entry(0), offsite, no_url}));
    ensure_pack();  // succeeds: such entries can't be repaired
    EXPECT_EQ(test::read_text(game / files[1].path), "wrong bytes");
    EXPECT_FALSE(fs::exists(game / files[2].path));
    const Json fingerprints = (*record())["files"];
    EXPECT_TRUE(fingerprints.contains(files[0].path));
    EXPECT_FALSE(fingerprints.contains(files[1].path)) << "a wrong file must not pass on a fingerprint later";
    EXPECT_FALSE(fingerprints.contains(files[2].path));

    clock.advance(seconds(10));  // same metadata from the cache: still not confirmed, still no download
    ensure_pack();
    EXPECT_EQ(requests(0), 1u);
    EXPECT_EQ(requests(1) + requests(2), 0u);
}

TEST_F(PackSyncTest, CleanupRemovesDroppedAndSupersededModsOnly) {
    for (const char* name :
         {"mods/quillmarmenu-1.9.jar", "mods/QuillmarMenu-2.0.jar", "mods/mymod.jar", "mods/fancymenu_2.jar",
          "mods/Konkrete-1.8.jar", "mods/sub/fancymenu_3.jar", "config/fancymenu/menu.json",
          "kubejs/data/lostcities", "kubejs/data/lrdynamicdungeon/loot.json", "config/quark.toml"})
        test::write_text(game / name, "x");
    const std::string menu_digest = sha256_hex("menu 2.0");
    serve_meta(meta({{{"path", "mods/quillmarmenu-2.0.jar"}, {"sha256", menu_digest}}}));
    ensure_pack();

    for (const char* gone : {"mods/quillmarmenu-1.9.jar", "mods/fancymenu_2.jar", "mods/Konkrete-1.8.jar",
                             "config/fancymenu", "kubejs/data/lostcities", "kubejs/data/lrdynamicdungeon"})
        EXPECT_FALSE(fs::exists(game / gone)) << gone;
    for (const char* kept :
         {"mods/QuillmarMenu-2.0.jar", "mods/mymod.jar", "mods/sub/fancymenu_3.jar", "config/quark.toml"})
        EXPECT_TRUE(fs::exists(game / kept)) << kept;
}

}  // namespace
}  // namespace quillmar
