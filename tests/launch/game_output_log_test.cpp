#include "launch/game_output_log.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/paths.h"
#include "launch/doctor/crash_evidence.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(path_utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(GameOutputLog, OneNewFileARunAndTheNewestFiveKept) {
    test::TempDir game;
    fs::create_directories(game / "logs");
    test::write_text(game / "logs" / "latest.log", "the game's own");
    const auto start = std::chrono::system_clock::now();
    std::vector<fs::path> made;
    for (int run = 0; run < 7; ++run) {
        const fs::path log = new_game_output_log(game.path(), start);
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(fs::is_empty(log));
        // Modification times tell the runs apart even where names share a second.
        fs::last_write_time(log, fs::file_time_type::clock::now() - std::chrono::hours(10) + run * 1min);
        made.push_back(log);
    }
    EXPECT_NE(made[0], made[1]);  // the same second gets another name
    prune_game_output_logs(game / "logs", GAME_OUTPUT_LOGS_KEPT);
    std::vector<std::string> expected{"latest.log"};
    for (int run = 2; run < 7; ++run)
        expected.push_back(path_utf8(made[static_cast<size_t>(run)].filename()));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(game / "logs"), expected);
}

// The game keeps a log a day: a year of them beside the run logs must not hide the run logs.
TEST(GameOutputLog, RunLogsArePrunedBesideAYearOfTheGamesOwnLogs) {
    test::TempDir game;
    const fs::path logs = game / "logs";
    fs::create_directories(logs);
    for (int day = 0; day < 1500; ++day)
        test::write_text(logs / ("2026-" + std::to_string(day) + "-1.log.gz"), "gz");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(100);
    for (int run = 0; run < 12; ++run) {
        const fs::path log = logs / ("game-output-run-" + std::to_string(100 + run) + ".log");
        test::write_text(log, "run");
        fs::last_write_time(log, old + run * 1min);
    }
    prune_game_output_logs(logs, GAME_OUTPUT_LOGS_KEPT);
    std::vector<std::string> runs;
    for (const std::string& name : names_in(logs))
        if (name.starts_with("game-output-"))
            runs.push_back(name);
    EXPECT_EQ(runs, (std::vector<std::string>{"game-output-run-107.log", "game-output-run-108.log",
                                              "game-output-run-109.log", "game-output-run-110.log",
                                              "game-output-run-111.log"}));
    EXPECT_EQ(names_in(logs).size(), 1500u + GAME_OUTPUT_LOGS_KEPT);
}

// The note is for whoever reads the log: the command as it could be typed, without the session.
TEST(GameOutputLog, TheLaunchNoteLeavesTheAccessTokenOut) {
    test::TempDir game;
    const fs::path log = game / "run.log";
    test::write_text(log, "");
    note_launch_command(log, {"java", "-Dpath=C:/Program Files/x", "say \"hi\"", "--accessToken",
                              "s3cr3t-token", "--version", "1.20.1"});
    EXPECT_EQ(test::read_text(log),
              std::string(LAUNCH_LINE_PREFIX) +
                  " java \"-Dpath=C:/Program Files/x\" \"say \\\"hi\\\"\" --accessToken "
                  "<access token> --version 1.20.1\n");
    note_launch_command(game / "absent" / "run.log", {"java"});  // no file: no line, no failure
    EXPECT_FALSE(fs::exists(game / "absent"));
}

TEST(GameOutputLog, AFolderThatCantBeMadeGivesNoFile) {
    test::TempDir game;
    test::write_text(game / "logs", "a file where the folder should be");
    EXPECT_TRUE(new_game_output_log(game.path()).empty());
}

}  // namespace
}  // namespace quillmar
