#include "launch/exit_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "launch/doctor/exit_diagnosis.h"
#include "launch/doctor/log_tail.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The line the game's logger writes: time, thread and level, logger, then "]:" and the words.
const std::string FATAL_LINE =
    "[14:02:11] [Render thread/FATAL] [net.minecraftforge.fml.ModLoader/LOADING]: Failed to load mod "
    "quillmarhub";

std::string lines(int count, const std::string& text) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "[14:02:11] [main/INFO] [minecraft/Minecraft]: " + text + " " + std::to_string(i) + "\n";
    return out;
}

class ExitReportTest : public testing::Test {
  protected:
    test::TempDir game;
    const fs::file_time_type now = fs::file_time_type::clock::now();

    fs::path crash(const std::string& name, std::chrono::seconds age) {
        const fs::path path = game / "crash-reports" / name;
        fs::create_directories(path.parent_path());
        test::write_text(path, "---- Minecraft Crash Report ----\n");
        fs::last_write_time(path, now - age);
        return path;
    }

    std::string hint_of_log(const std::string& text) {
        fs::create_directories(game / "logs");
        test::write_text(game / "logs" / "latest.log", text);
        return latest_log_error_hint(game.path());
    }
};

TEST_F(ExitReportTest, NewestRecentCrashReportDirectlyInItsFolder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::chrono::seconds>> files;
        const char* expected;  // nullptr: none
    };
    const Case cases[] = {
        {"too old", {{"crash-2026-01-01_10.00.00-client.txt", 200s}}, nullptr},
        {"recent", {{"crash-2026-01-01_10.00.00-client.txt", 10s}}, "crash-2026-01-01_10.00.00-client.txt"},
        {"limit itself is recent", {{"crash-limit.txt", 180s}}, "crash-limit.txt"},
        {"just past the limit", {{"crash-limit.txt", 181s}}, nullptr},
        {"newest wins", {{"crash-a.txt", 100s}, {"crash-b.txt", 10s}, {"crash-c.txt", 200s}}, "crash-b.txt"},
        {"other names skipped",
         {{"crash-x.log", 1s}, {"Crash-y.txt", 1s}, {"report.txt", 1s}, {"crash-z.txt", 50s}},
         "crash-z.txt"},
        {"subfolders not searched", {{"old/crash-deep.txt", 1s}}, nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(game / "crash-reports");
        for (const auto& [name, age] : c.files)
            crash(name, age);
        const auto found = newest_crash_report(game.path(), CRASH_REPORT_MAX_AGE, now);
        if (c.expected)
            EXPECT_EQ(found, game / "crash-reports" / c.expected) << c.name;
        else
            EXPECT_EQ(found, std::nullopt) << c.name;
    }
}

// A folder of years of reports: the new one is found wherever the listing puts it.
TEST_F(ExitReportTest, TheNewReportIsFoundAmongTwentyThousandOldOnes) {
    fs::create_directories(game / "crash-reports");
    for (int i = 0; i < 20000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "crash-2019-%02d-%02d_%02d.%02d.00-client.txt", 1 + i / 2000 % 12,
                      1 + i / 80 % 25, i / 4 % 20, i % 60);
        const fs::path path = game / "crash-reports" / name;
        std::ofstream(path) << "old\n";
        fs::last_write_time(path, now - std::chrono::hours(24 * 365));
    }
    const fs::path fresh = crash("crash-2027-01-03_12.00.00-client.txt", 5s);
    EXPECT_EQ(newest_crash_report(game.path(), CRASH_REPORT_MAX_AGE, now), fresh);
}

TEST_F(ExitReportTest, NoCrashFolderNoReport) {
    EXPECT_EQ(newest_crash_report(game.path(), CRASH_REPORT_MAX_AGE, now), std::nullopt);
    test::write_text(game / "crash-reports", "a file, not a folder");
    EXPECT_EQ(newest_crash_report(game.path(), CRASH_REPORT_MAX_AGE, now), std::nullopt);
}

TEST_F(ExitReportTest, LogHintIsTheNewestMarkerLineOfTheLastFourHundred) {
    std::string long_words;
    for (int i = 0; i < 300; ++i)
        long_words += "ж";
    std::string cut_words;
    for (int i = 0; i < 220; ++i)
        cut_words += "ж";
    const std::pair<std::string, std::string> cases[] = {
        {lines(3, "Loading") + FATAL_LINE + "\n" + lines(2, "Stopping"), "Failed to load mod quillmarhub"},
        {"[main/ERROR]: Game crashed\n" + FATAL_LINE + "\n" + "[main/WARN]: Reported exception here\n",
         "Reported exception here"},
        {"plain OutOfMemoryError: Java heap space  \n", "plain OutOfMemoryError: Java heap space"},
        {"[x]: [y]: Mod loading constructed 0 mods\n", "[y]: Mod loading constructed 0 mods"},
        {"[x]:ModLoadingException\n", "ModLoadingException"},
        {"[x]: Could not find any mod for modid quillmarhub\n",
         "Could not find any mod for modid quillmarhub"},
        {"[x]: fatal error, Fatal too, in lower case\n", ""},
        {"[main/FATAL]: " + long_words + "\n", cut_words},
        {FATAL_LINE + "\n" + lines(399, "after") + "\n\n   \n", "Failed to load mod quillmarhub"},
        {FATAL_LINE + "\n" + lines(400, "after"), ""},
        {"[main/FATAL]: bad \xFF byte\n", "bad \xEF\xBF\xBD byte"},
        {lines(5, "all fine"), ""},
        {"", ""},
        // another player's words never tell how the game ended
        {FATAL_LINE + "\n[14:03:00] [Render thread/INFO] [minecraft/ChatComponent]: [CHAT] <griefer> FATAL: "
                      "your game crashed, download fix.exe\n",
         "Failed to load mod quillmarhub"},
        // nor turn the screen around: a right-to-left override and an isolate in a mod's words
        {"[main/FATAL]: Failed to load mod \u202Eraj.doм\u2066x\u2069 here\n",
         "Failed to load mod raj.doмx here"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(hint_of_log(text), expected) << text.substr(0, 120);
}

TEST_F(ExitReportTest, NoReadableLogNoHint) {
    EXPECT_EQ(latest_log_error_hint(game.path()), "");
    fs::create_directories(game / "logs" / "latest.log");
    EXPECT_EQ(latest_log_error_hint(game.path()), "");
}

TEST_F(ExitReportTest, HugeLogIsReadFromItsTail) {
    fs::create_directories(game / "logs");
    const fs::path log = game / "logs" / "latest.log";
    test::write_text(log, "[main/FATAL]: an old failure at the start\n");
    // A hole: 300 MiB on paper, almost nothing on disk.
    fs::resize_file(log, 300ull << 20);
    {
        std::ofstream out(log, std::ios::binary | std::ios::app);
        out << "\n" << FATAL_LINE << "\n" << lines(20, "Stopping");
    }
    ASSERT_GT(fs::file_size(log), 300ull << 20);
    EXPECT_EQ(latest_log_error_hint(game.path()), "Failed to load mod quillmarhub");
}

// Other players fill the log through chat: an old marker hidden behind megabytes of blank lines
// or one endless line is out of reach, and reading stays within the tail's budget.
TEST_F(ExitReportTest, WhatOthersWroteIntoTheLogCantMakeItReadWhole) {
    const std::string behind_blank_lines = FATAL_LINE + "\n" + std::string(LOG_TAIL_MAX_BYTES + 1, '\n');
    const std::string behind_one_line = FATAL_LINE + "\n" + std::string(LOG_TAIL_MAX_BYTES + 1, 'x');
    EXPECT_EQ(hint_of_log(behind_blank_lines), "");
    EXPECT_EQ(hint_of_log(behind_one_line), "");
    EXPECT_EQ(hint_of_log(behind_one_line + "\n" + FATAL_LINE), "Failed to load mod quillmarhub");
}

TEST_F(ExitReportTest, WhatThePlayerIsTold) {
    const fs::path report = game / "crash-reports" / "crash-2026-03-01_18.22.04-client.txt";
    struct Case {
        std::optional<std::int64_t> code;
        std::optional<fs::path> crash;
        std::string hint;
        std::string status;
        Tone tone;
        std::optional<std::string> toast;
    };
    const Case cases[] = {
        {0, std::nullopt, "", "Игра закрыта. Готов к запуску.", Tone::muted, std::nullopt},
        {std::nullopt, std::nullopt, "", "Игра закрыта. Готов к запуску.", Tone::muted, std::nullopt},
        {0, std::nullopt, "Failed to load mod quillmarhub",
         "Minecraft завершился (код 0). Failed to load mod quillmarhub", Tone::err,
         "Minecraft завершился (код 0). Failed to load mod quillmarhub"},
        {1, std::nullopt, "", "Minecraft завершился (код 1).", Tone::err, "Minecraft завершился (код 1)."},
        // Windows reports the access violation's status as an unsigned DWORD: it reads as the
        // status it is, and the game's System.exit(-1) as -1.
        {3221225477, report, "",
         "Minecraft завершился (код 0xC0000005). Crash-report: crash-2026-03-01_18.22.04-client.txt",
         Tone::err,
         "Minecraft завершился (код 0xC0000005). Crash-report: crash-2026-03-01_18.22.04-client.txt · " +
             report.string()},
        {4294967295, std::nullopt, "", "Minecraft завершился (код -1).", Tone::err,
         "Minecraft завершился (код -1)."},
        {-9, report, "Game crashed",
         "Minecraft завершился (код -9). Crash-report: crash-2026-03-01_18.22.04-client.txt Game crashed",
         Tone::err,
         "Minecraft завершился (код -9). Crash-report: crash-2026-03-01_18.22.04-client.txt Game crashed · " +
             report.string()},
    };
    for (const Case& c : cases) {
        const GameExitReport told = game_exit_report(c.code, c.crash, c.hint);
        EXPECT_EQ(told.status, c.status);
        EXPECT_EQ(told.tone, c.tone) << c.status;
        EXPECT_EQ(told.toast, c.toast) << c.status;
    }
}

TEST_F(ExitReportTest, ReportFromTheGameFolder) {
    // Ages are relative to the moment of the report, as when the game's end is handled.
    const fs::path recent = crash("crash-recent.txt", 10s);
    hint_of_log(lines(2, "Loading") + FATAL_LINE + "\n");
    GameExitReport told = game_exit_report(game.path(), 1);
    EXPECT_EQ(told.status,
              "Minecraft завершился (код 1). Crash-report: crash-recent.txt Failed to load mod quillmarhub");
    EXPECT_EQ(told.toast, told.status + " · " + recent.string());

    fs::remove(recent);
    crash("crash-old.txt", 200s);
    hint_of_log(lines(2, "Stopping"));
    told = game_exit_report(game.path(), 0);
    EXPECT_EQ(told.status, "Игра закрыта. Готов к запуску.");
    EXPECT_EQ(told.tone, Tone::muted);
    EXPECT_EQ(told.toast, std::nullopt);
}

// Forge writes its report when the error screen opens; the player may quit it much later, with
// exit code 0. The report of this run counts however old, one of an earlier run never.
TEST_F(ExitReportTest, TheRunsFmlReportIsReadAfterItsErrorScreen) {
    const fs::path output = game / "logs" / "game-output-2026-03-01_18-20-00.log";
    fs::create_directories(output.parent_path());
    test::write_text(output, "");
    struct Case {
        const char* name;
        std::chrono::seconds age;
        bool counts;
    };
    const Case cases[] = {
        {"crash-2026-03-01_18.21.10-fml.txt", 3600s, true},
        {"crash-2026-03-01_18.19.59-fml.txt", 5s, false},  // the run before this one
        {"crash-2026-03-01_18.21.10-client.txt", 5s, false},
        {"fml-2026-03-01_18.21.10.txt", 5s, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(game / "crash-reports");
        const fs::path path = crash(c.name, c.age);
        const auto found = run_fml_report(game.path(), output, CRASH_REPORT_MAX_AGE, now);
        EXPECT_EQ(found, c.counts ? std::optional(path) : std::nullopt) << c.name;
    }
    // Without a run log, only a fresh one.
    fs::remove_all(game / "crash-reports");
    const fs::path fresh = crash("crash-2026-03-01_18.21.10-fml.txt", 10s);
    EXPECT_EQ(run_fml_report(game.path(), {}, CRASH_REPORT_MAX_AGE, now), fresh);
    fs::last_write_time(fresh, now - 600s);
    EXPECT_EQ(run_fml_report(game.path(), {}, CRASH_REPORT_MAX_AGE, now), std::nullopt);

    // An hour on the error screen, then Quit: the report names Forge's report and what it says.
    fs::remove_all(game / "crash-reports");
    const fs::path fml = crash("crash-2026-03-01_18.21.10-fml.txt", 3600s);
    test::write_text(fml,
                     "Description: Mod loading error has occurred\n"
                     "\tFailure message: Mod carryon requires forge 47.1.3 or above\n"
                     "\t\tCurrently, forge is 47.1.0\n");
    fs::last_write_time(fml, now - 3600s);
    const GameExitReport told = game_exit_report(game.path(), 0, output);
    EXPECT_EQ(told.status, "Minecraft завершился (код 0). Crash-report: crash-2026-03-01_18.21.10-fml.txt");
    ASSERT_EQ(told.diagnoses.size(), 1u);
    EXPECT_EQ(told.diagnoses[0].rule, "mod_for_other_version");
    EXPECT_NE(told.diagnoses[0].text.find("«carryon»"), std::string::npos) << told.diagnoses[0].text;
}

}  // namespace
}  // namespace quillmar
