#include "launch/play_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/user_error.h"
#include "support/recording_sink.h"

namespace quillmar {
namespace {

struct StepLog {
    std::vector<std::string> calls;
    std::string failing;  // the step that throws, "" for none
    std::string stop_at;  // the step during which the stop comes
    std::stop_source* stop = nullptr;

    void run(const std::string& step) {
        calls.push_back(step);
        if (step == stop_at)
            stop->request_stop();
        if (step == failing)
            throw UserError("сбой: " + step, ErrorKind::network);
    }

    PlaySteps steps() {
        return {
            .claim_game_folder =
                [this] {
                    run("claim");
                    return std::shared_ptr<void>(nullptr, [this](void*) { calls.push_back("release"); });
                },
            .check_space = [this] { run("space"); },
            .ensure_java =
                [this] {
                    run("java");
                    return std::string("/opt/java/bin/java");
                },
            .ensure_pack = [this] { run("pack"); },
            .ensure_forge = [this](const std::string& java) { run("forge " + java); },
            .launch_game = [this](const std::string& java) { run("launch " + java); },
            .launching = [this] { calls.push_back("launching"); },
            .discard_partial = [this] { calls.push_back("discard"); },
        };
    }
};

TEST(PlayWorker, StepsRunInOrderWithTheirStatusLinesAndJavaReachesForgeAndTheLaunch) {
    StepLog log;
    test::RecordingSink sink;
    play_worker(log.steps(), sink);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"claim", "space", "java", "pack", "forge /opt/java/bin/java",
                                        "launching", "launch /opt/java/bin/java", "release"}));
    EXPECT_EQ(sink.statuses(), (std::vector<std::string>{"Проверяем место на диске…", "Проверяем Java 17…",
                                                         "Проверяем обновления сборки…", "Готовим Forge…",
                                                         "Запускаем Minecraft…", "Игра запущена."}));
}

TEST(PlayWorker, AFailedStepStopsTheLaterOnesAndItsErrorComesOutUnchanged) {
    for (const char* failing : {"space", "java", "pack"}) {
        StepLog log{.failing = failing};
        test::RecordingSink sink;
        try {
            play_worker(log.steps(), sink);
            ADD_FAILURE() << "no failure";
        } catch (const UserError& error) {
            EXPECT_EQ(error.what(), std::string("сбой: ") + failing);
            EXPECT_EQ(error.kind(), ErrorKind::network);
        }
        // The game folder is let go of however the run ends.
        ASSERT_GE(log.calls.size(), 2u);
        EXPECT_EQ(log.calls[log.calls.size() - 2], failing);
        EXPECT_EQ(log.calls.back(), "release");
        EXPECT_NE(sink.statuses().back(), "Игра запущена.");
        EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "discard"), 0) << "nothing was stopped";
    }
}

// However a stopped step ends (it finishes, or its transfer fails as cancelled), the run ends
// with PLAY_STOPPED, and what it kept to resume from is discarded while the folder is still held.
TEST(PlayWorker, AStopEndsTheRunWithItsOwnSentenceWhateverTheStepSaid) {
    const struct {
        const char* stopped_in;
        bool step_fails;
        std::vector<std::string> calls;
    } cases[] = {
        {"space", false, {"claim", "space", "discard", "release"}},
        {"pack", false, {"claim", "space", "java", "pack", "discard", "release"}},
        {"pack", true, {"claim", "space", "java", "pack", "discard", "release"}},
        {"forge /opt/java/bin/java",
         true,
         {"claim", "space", "java", "pack", "forge /opt/java/bin/java", "discard", "release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stopped_in) + (c.step_fails ? ", failing" : ""));
        StepLog log;
        std::stop_source stop;
        log.stop_at = c.stopped_in;
        log.stop = &stop;
        log.failing = c.step_fails ? c.stopped_in : "";
        test::RecordingSink sink;
        try {
            play_worker(log.steps(), sink, stop.get_token());
            ADD_FAILURE() << "the run went on";
        } catch (const UserError& error) {
            EXPECT_STREQ(error.what(), PLAY_STOPPED);
        }
        EXPECT_EQ(log.calls, c.calls);
    }

    // Past the launch's start a stop changes nothing: the game is on its way.
    StepLog log;
    std::stop_source stop;
    PlaySteps steps = log.steps();
    steps.launching = [&] {
        log.calls.push_back("launching");
        stop.request_stop();
    };
    test::RecordingSink sink;
    play_worker(steps, sink, stop.get_token());
    EXPECT_EQ(sink.statuses().back(), "Игра запущена.");
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "discard"), 0);
}

TEST(FailureText, TheErrorsOwnTextOrAFallbackSentence) {
    const auto file_error = std::make_exception_ptr(std::filesystem::filesystem_error(
        "cannot open", "/x/options.txt", std::make_error_code(std::errc::permission_denied)));
    EXPECT_NE(failure_text(file_error).find("/x/options.txt"), std::string::npos);
    EXPECT_EQ(failure_text(std::make_exception_ptr(UserError("Нет места на диске.", ErrorKind::disk))),
              "Нет места на диске.");
    EXPECT_EQ(failure_text(std::make_exception_ptr(42)), "Не удалось запустить игру: неизвестная ошибка.");
}

}  // namespace
}  // namespace quillmar
