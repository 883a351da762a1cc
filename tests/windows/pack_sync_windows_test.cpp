// The pack synchronisation on Windows: a game folder below a Cyrillic user name (APPDATA), names
// that differ only in case, and a pack file the running game holds open during a re-sync.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/hashing.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/owned_file.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_record.h"
#include "provision/pack/pack_sync.h"
#include "support/recording_sink.h"
#include "windows_fixture.h"

namespace quillmar::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class PackSyncOnWindows : public WindowsTest {
  protected:
    ScopedEnvironment appdata{"APPDATA", path_utf8(user / "AppData/Roaming")};
    AppPaths paths = AppPaths::from_environment();
    PackMetaCache cache{clock};
    RecordingSink sink;

    void ensure_pack() {
        clock.advance(PACK_META_TTL + seconds(1));  // every run reads the metadata afresh
        quillmar::ensure_pack(PackSyncSetup{http, build_setting("QUILLMAR_API_BASE"), paths.game_dir,
                                            paths.update_dir, cache, clock, sink});
    }
    Json record() const { return read_json_object(paths.game_dir / PACK_RECORD_NAME).value_or(Json()); }
    // A file of the pack below mods/, by its listed path.
    std::string some_mod() const {
        const Json listed = record()["files"];
        for (const auto& [path, fingerprint] : listed.items())
            if (path.starts_with("mods/") && path.ends_with(".jar"))
                return path;
        return {};
    }
    std::vector<std::string> names_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(path_utf8(entry.path().filename()));
        return names;
    }
};

TEST_F(PackSyncOnWindows, SyncsBelowACyrillicUserNameWithForwardSlashedRecordPaths) {
    EXPECT_EQ(paths.game_dir, user / "AppData/Roaming/Quillmar/game");
    ensure_pack();
    const Json first = record();
    ASSERT_TRUE(first.contains("files"));
    ASSERT_FALSE(first["files"].empty());
    for (const auto& [path, fingerprint] : first["files"].items()) {
        EXPECT_EQ(path.find('\\'), std::string::npos) << path;
        ASSERT_TRUE(fs::is_regular_file(paths.game_dir / u8path(path))) << path;
        EXPECT_EQ(fingerprint["sha256"], sha256_file(paths.game_dir / u8path(path))) << path;
    }
    ensure_pack();
    EXPECT_EQ(record(), first) << "an unchanged pack is confirmed as it stands";
}

TEST_F(PackSyncOnWindows, AModWhoseNameDiffersOnlyInCaseIsKeptNotFetchedAgain) {
    ensure_pack();
    const std::string mod = some_mod();
    ASSERT_FALSE(mod.empty());
    const fs::path listed = paths.game_dir / u8path(mod);
    const std::string upper = path_utf8(listed.stem()) + ".JAR";
    fs::rename(listed, listed.parent_path() / "renaming.tmp");
    fs::rename(listed.parent_path() / "renaming.tmp", listed.parent_path() / upper);

    ensure_pack();
    const auto names = names_in(listed.parent_path());
    EXPECT_NE(std::find(names.begin(), names.end(), upper), names.end()) << "the clean-up left it alone";
    EXPECT_EQ(std::find(names.begin(), names.end(), path_utf8(listed.filename())), names.end())
        << "nothing was downloaded under the listed name";
    EXPECT_EQ(sha256_file(listed), record()["files"][mod]["sha256"]);
}

// As a running game holds its jars: reading and writing shared, deleting not.
TEST_F(PackSyncOnWindows, AFileHeldOpenFailsTheResyncUntilItIsClosed) {
    ensure_pack();
    const Json first = record();
    const std::string mod = some_mod();
    ASSERT_FALSE(mod.empty());
    const fs::path path = paths.game_dir / u8path(mod);
    write_text(path, "changed while the game ran");

    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto names = names_in(path.parent_path());
    EXPECT_ANY_THROW(ensure_pack());
    CloseHandle(held);
    EXPECT_EQ(read_text(path), "changed while the game ran");
    EXPECT_EQ(record()["files"], first["files"]) << "the record vouches for nothing it couldn't write";
    EXPECT_EQ(names_in(path.parent_path()), names) << "no temporary file is left beside it";

    ensure_pack();
    EXPECT_EQ(sha256_file(path), first["files"][mod]["sha256"]);
}

// Names Windows gives a second meaning: an 8.3 alias opens the launcher's own file, and device
// names can never be files.
TEST_F(PackSyncOnWindows, ShortAliasesOfItsOwnFilesAndDeviceNamesAreRefused) {
    fs::create_directories(paths.game_dir);
    write_file_atomic(paths.game_dir / PACK_RECORD_NAME, "{}");
    wchar_t alias[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW((paths.game_dir / PACK_RECORD_NAME).c_str(), alias, MAX_PATH), 0u);
    const std::string alias_name = path_utf8(fs::path(alias).filename());
    if (alias_name == PACK_RECORD_NAME)
        GTEST_SKIP() << "this volume makes no 8.3 names";
    ConfinedRoot root(paths.game_dir);
    try {
        pack_file_path(root, alias_name);
        ADD_FAILURE() << alias_name << " was taken for a pack file";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), PATCH_PATH_ESCAPES) << alias_name;
    }
    for (const char* device : {"mods/nul.jar", "config/aux.toml", "mods/COM1.jar", "lpt9", "mods/con .txt"}) {
        try {
            pack_file_path(root, device);
            ADD_FAILURE() << device << " was taken for a pack file";
        } catch (const UserError& error) {
            EXPECT_EQ(error.what(), std::string(RESERVED_FILE_NAME) + device + ".");
        }
    }
    for (const char* plain : {"mods/nullable.jar", "config/auxiliary.toml", "mods/com10.jar", "mods/a~b.jar"})
        EXPECT_NO_THROW(pack_file_path(root, plain)) << plain;
}

// An indexer or a virus scanner that opens the lock file must not read as another launcher.
TEST_F(PackSyncOnWindows, TheGameFolderLockIsNotTakenByAnotherOpenOfItsFile) {
    fs::create_directories(paths.game_dir);
    const fs::path lock = paths.game_dir / ".quillmar.lock";
    HANDLE indexer =
        CreateFileW(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(indexer, INVALID_HANDLE_VALUE);
    auto held = platform::FileLock::try_acquire(lock);
    EXPECT_TRUE(held.has_value()) << "an open by someone else read as a held lock";
    EXPECT_FALSE(platform::FileLock::try_acquire(lock).has_value()) << "a second holder got the lock";
    held.reset();
    EXPECT_TRUE(platform::FileLock::try_acquire(lock).has_value());
    CloseHandle(indexer);
}

}  // namespace
}  // namespace quillmar::test
