// "Проверить файлы" against the stand-in: every file of an installed game is read whatever its
// record says, what is wrong or missing is fetched again, and the summary counts both.
#include <gtest/gtest.h>

#include "core/hashing.h"
#include "core/user_error.h"
#include "launch/repair_files.h"
#include "play_fixture.h"
#include "provision/game_folder_lock.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_record.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RepairE2E : public test::PlayTest {
  protected:
    RepairSummary repair(test::StoppingSink& sink, std::stop_source& stop) {
        return repair_game_files(*context, sources(), sink, stop.get_token());
    }
    RepairSummary repair() {
        test::StoppingSink sink;
        std::stop_source stop;
        return repair(sink, stop);
    }
    // The folder without what a play or a check rewrites as it goes.
    std::map<std::string, std::string> installed_files() {
        auto files = test::folder_digests(paths().game_dir);
        files.erase(PACK_RECORD_NAME);
        return files;
    }
    fs::path first_below(const fs::path& folder) const {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.file_size() > 0)
                return entry.path();
        return {};
    }
};

TEST_F(RepairE2E, EveryFileIsReadAndWhatIsWrongOrMissingIsFetchedAgain) {
    ASSERT_EQ(play(), "");
    const RepairSummary clean = repair();
    EXPECT_GE(clean.checked, static_cast<int>(server.data().files.size()) + 20);
    EXPECT_EQ(clean.fixed, 0);
    EXPECT_EQ(repair_summary_text(clean),
              "Проверено файлов: " + std::to_string(clean.checked) + ", все целы.");
    const auto intact = installed_files();

    // A pack file changed with its size and time kept, so that its fingerprint still vouches for it.
    const fs::path pack_file = paths().game_dir / server.data().files.front().path;
    const auto time = fs::last_write_time(pack_file);
    test::corrupt_file(pack_file);
    fs::last_write_time(pack_file, time);
    const fs::path library = first_below(paths().game_dir / "libraries/org");
    ASSERT_FALSE(library.empty());
    fs::remove(library);
    const fs::path asset = first_below(paths().game_dir / "assets/objects");
    ASSERT_FALSE(asset.empty());
    test::corrupt_file(asset);
    test::corrupt_file(paths().game_dir / "versions/1.20.1/1.20.1.jar");

    test::StoppingSink sink;
    std::stop_source stop;
    const RepairSummary repaired = repair(sink, stop);
    EXPECT_EQ(repaired.checked, clean.checked);
    EXPECT_EQ(repaired.fixed, 4);
    EXPECT_EQ(repair_summary_text(repaired),
              "Проверено файлов: " + std::to_string(clean.checked) + ", исправлено: 4.");
    EXPECT_EQ(installed_files(), intact);
    EXPECT_EQ(sink.statuses().front(), "Проверяем файлы сборки…");
    EXPECT_NE(std::find(sink.statuses().begin(), sink.statuses().end(), "Проверяем файлы игры…"),
              sink.statuses().end());
    // The record now vouches for the file as it stands.
    const PackRecord record = PackRecord::load(paths().game_dir);
    const auto* fingerprint = record.fingerprint(server.data().files.front().path);
    ASSERT_NE(fingerprint, nullptr);
    EXPECT_EQ(fingerprint->size, static_cast<std::int64_t>(fs::file_size(pack_file)));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    EXPECT_EQ(play(), "") << "and the game starts from what the check left";
}

// Stopped while it downloads, a check ends with its own sentence, leaves no part behind and lets
// go of the folder; while another holds the folder it doesn't start at all.
TEST_F(RepairE2E, ACheckThatIsStoppedOrRefusedLeavesTheFolderFree) {
    ASSERT_EQ(play(), "");
    const std::string path = server.data().files.front().path;
    test::corrupt_file(paths().game_dir / path);
    server.faults().push("/downloads/files/" + path,
                         {.pass_through = true, .paced_block = 64, .pace = 100ms});
    test::StoppingSink sink;
    std::stop_source stop;
    sink.on_progress = [&stop](const StepProgress& step) {
        if (step.caption == PACK_DOWNLOAD_CAPTION)
            stop.request_stop();
    };
    try {
        repair(sink, stop);
        ADD_FAILURE() << "the check went on";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), REPAIR_STOPPED);
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    {
        const GameFolderLock other(paths().game_dir);
        try {
            repair();
            ADD_FAILURE() << "a second writer got the folder";
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), GAME_FOLDER_BUSY);
        }
    }
    EXPECT_EQ(repair().fixed, 1);
}

// The file check reads the pack's list as every play does: a path listed with two digests, which
// each play refuses, is refused here too rather than "repaired" to the first.
TEST_F(RepairE2E, APackEveryPlayRefusesIsRefusedByTheCheckToo) {
    ASSERT_EQ(play(), "");
    serve_meta([](Json& meta) {
        Json twice = meta["files"][0];
        twice["sha256"] = std::string(64, 'b');
        meta["files"].push_back(twice);
    });
    const std::string path = server.data().files.front().path;
    const std::string refusal = "Описание сборки повреждено: " + path + " указан дважды с разными sha256.";
    EXPECT_EQ(play(), refusal);
    try {
        repair();
        ADD_FAILURE() << "the check repaired a pack every play refuses";
    } catch (const UserError& error) {
        EXPECT_EQ(error.what(), refusal);
    }
}

}  // namespace
}  // namespace quillmar
