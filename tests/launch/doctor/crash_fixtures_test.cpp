// The crash doctor over real crash reports and logs (tests/fixtures/crashes/<rule>/, each with
// the thread it was taken from): every one gets its cause first and nothing but the causes it
// names, and none of the near misses in none/ gets any.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "launch/doctor/crash_doctor.h"
#include "launch/doctor/crash_evidence.h"
#include "launch/doctor/exit_diagnosis.h"
#include "launch/exit_report.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

const fs::path CRASH_FIXTURES = fs::path(QUILLMAR_TEST_FIXTURES) / "crashes";
constexpr const char* NO_CAUSE = "none";

// A fixture file: "# source:", "# names:" (what the cause's text must name), "# also:" (another
// cause the text may give beside it) and "# exit:" lines, then the excerpt. Its name tells what
// it is: *.crash.txt a crash report, *.fml.txt Forge's loading report, *.log latest.log, *.out the
// run's own output.
struct Fixture {
    std::string rule;
    std::string name;
    std::string source;
    std::vector<std::string> names;
    std::vector<std::string> also;
    std::optional<std::int64_t> exit_code = 1;
    std::string body;
};

Fixture read_fixture(const fs::path& path) {
    Fixture fixture;
    fixture.rule = path.parent_path().filename().string();
    fixture.name = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        auto value = [&](std::string_view key) -> std::optional<std::string> {
            if (!header || !line.starts_with(key))
                return std::nullopt;
            return line.substr(key.size());
        };
        if (auto source = value("# source: ")) {
            fixture.source = *source;
        } else if (auto name = value("# names: ")) {
            fixture.names.push_back(*name);
        } else if (auto also = value("# also: ")) {
            fixture.also.push_back(*also);
        } else if (auto code = value("# exit: ")) {
            fixture.exit_code = std::stoll(*code);
        } else {
            header = false;
            fixture.body += line + "\n";
        }
    }
    return fixture;
}

std::vector<Fixture> all_fixtures() {
    std::vector<Fixture> fixtures;
    for (const auto& folder : fs::directory_iterator(CRASH_FIXTURES))
        if (folder.is_directory())
            for (const auto& file : fs::directory_iterator(folder.path()))
                fixtures.push_back(read_fixture(file.path()));
    std::sort(fixtures.begin(), fixtures.end(),
              [](const Fixture& a, const Fixture& b) { return a.rule + a.name < b.rule + b.name; });
    return fixtures;
}

// The excerpt where the game leaves it, in a game folder of its own.
struct PlacedFixture {
    test::TempDir game;
    std::optional<fs::path> crash_report;
    std::optional<fs::path> fml_report;
    fs::path output_log;

    explicit PlacedFixture(const Fixture& fixture) {
        fs::create_directories(game / "logs");
        fs::create_directories(game / "crash-reports");
        output_log = game / "logs" / "game-output-2026-03-01_18-20-00.log";
        fs::path target = game / "logs" / "latest.log";
        if (fixture.name.ends_with(".crash.txt")) {
            target = game / "crash-reports" / "crash-2026-03-01_18.22.04-client.txt";
            crash_report = target;
        } else if (fixture.name.ends_with(".fml.txt")) {
            target = game / "crash-reports" / "crash-2026-03-01_18.21.10-fml.txt";
            fml_report = target;
        } else if (fixture.name.ends_with(".out")) {
            target = output_log;
        }
        test::write_text(target, fixture.body);
        if (!fs::exists(output_log))
            test::write_text(output_log, "");
    }
};

std::string described(const std::vector<Diagnosis>& diagnoses) {
    std::string text;
    for (const Diagnosis& diagnosis : diagnoses)
        text += "\n  " + diagnosis.rule + ": " + diagnosis.text;
    return text.empty() ? " (nothing)" : text;
}

TEST(CrashFixtures, EveryExcerptNamesItsSourceAndAKnownCause) {
    std::set<std::string> ids = {NO_CAUSE};
    for (const CrashRule& rule : crash_rules())
        ids.insert(rule.id);
    const std::vector<Fixture> fixtures = all_fixtures();
    ASSERT_GE(fixtures.size(), 100u);
    for (const Fixture& fixture : fixtures) {
        EXPECT_TRUE(fixture.source.starts_with("https://")) << fixture.rule << "/" << fixture.name;
        EXPECT_TRUE(ids.count(fixture.rule)) << fixture.rule << " is no rule";
        for (const std::string& also : fixture.also)
            EXPECT_TRUE(ids.count(also)) << fixture.name << ": " << also << " is no rule";
        EXPECT_FALSE(fixture.body.empty()) << fixture.name;
    }
}

TEST(CrashFixtures, EachRealTextGetsItsCauseAndNoOther) {
    for (const Fixture& fixture : all_fixtures()) {
        SCOPED_TRACE(fixture.rule + "/" + fixture.name + " (" + fixture.source + ")");
        const PlacedFixture placed(fixture);
        const std::vector<Diagnosis> diagnoses =
            diagnose_exit(placed.game.path(), latest_log_tail(placed.game.path()), fixture.exit_code,
                          placed.crash_report, placed.fml_report, placed.output_log);
        if (fixture.rule == NO_CAUSE) {
            EXPECT_TRUE(diagnoses.empty()) << "a near miss set off:" << described(diagnoses);
            continue;
        }
        ASSERT_FALSE(diagnoses.empty()) << "silent";
        EXPECT_EQ(diagnoses.front().rule, fixture.rule) << described(diagnoses);
        for (const Diagnosis& diagnosis : diagnoses)
            EXPECT_TRUE(diagnosis.rule == fixture.rule || std::find(fixture.also.begin(), fixture.also.end(),
                                                                    diagnosis.rule) != fixture.also.end())
                << "a cause the text doesn't give:" << described(diagnoses);
        for (const std::string& name : fixture.names)
            EXPECT_TRUE(std::any_of(diagnoses.begin(), diagnoses.end(),
                                    [&](const Diagnosis& d) {
                                        return d.rule == fixture.rule &&
                                               d.text.find(name) != std::string::npos;
                                    }))
                << "no mention of " << name << ":" << described(diagnoses);
    }
}

// Other players can write anything into the chat, a whole crash report included: every real
// text, said in chat, proves nothing.
TEST(CrashFixtures, EachRealTextQuotedInTheChatProvesNothing) {
    for (const Fixture& fixture : all_fixtures()) {
        SCOPED_TRACE(fixture.rule + "/" + fixture.name);
        test::TempDir game;
        std::string chat;
        for (std::size_t at = 0; at < fixture.body.size();) {
            const std::size_t end = std::min(fixture.body.find('\n', at), fixture.body.size());
            chat += "[18:20:07] [Render thread/INFO] [minecraft/ChatComponent]: [CHAT] <griefer> " +
                    fixture.body.substr(at, end - at) + "\n";
            at = end + 1;
        }
        test::write_text(game / "logs" / "latest.log", chat);
        const std::vector<Diagnosis> diagnoses =
            diagnose_exit(game.path(), latest_log_tail(game.path()), 1, std::nullopt, std::nullopt, {});
        EXPECT_TRUE(diagnoses.empty()) << described(diagnoses);
    }
}

// Forge's error screen quits the game cleanly: a loading failure must still be reported.
TEST(CrashFixtures, ALoadingFailureIsReportedAfterACleanExit) {
    std::set<std::string> loading;
    for (const CrashRule& rule : crash_rules())
        if (rule.loading_failure)
            loading.insert(rule.id);
    std::size_t seen = 0;
    for (const Fixture& fixture : all_fixtures()) {
        if (fixture.rule == NO_CAUSE) {
            // And what only looks like one leaves a clean end clean.
            const PlacedFixture placed(fixture);
            const GameExitReport report = game_exit_report(placed.game.path(), 0, placed.output_log);
            EXPECT_EQ(report.status, GAME_CLOSED_READY)
                << fixture.name << ": " << described(report.diagnoses);
            continue;
        }
        if (!loading.count(fixture.rule) || fixture.name.ends_with(".crash.txt"))
            continue;
        SCOPED_TRACE(fixture.rule + "/" + fixture.name);
        ++seen;
        const PlacedFixture placed(fixture);
        const GameExitReport report = game_exit_report(placed.game.path(), 0, placed.output_log);
        EXPECT_EQ(report.tone, Tone::err) << report.status;
        EXPECT_TRUE(report.status.starts_with("Minecraft завершился (код 0).")) << report.status;
        EXPECT_TRUE(std::any_of(report.diagnoses.begin(), report.diagnoses.end(), [&](const Diagnosis& d) {
            return d.rule == fixture.rule;
        })) << described(report.diagnoses);
    }
    EXPECT_GE(seen, 30u);
}

}  // namespace
}  // namespace quillmar
