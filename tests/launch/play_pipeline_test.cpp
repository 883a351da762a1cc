#include "launch/play_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/user_error.h"
#include "launch/launch_ticket.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

struct StepLog {
    std::vector<std::string> calls;
    std::string failing;  // the step that throws, "" for none
    std::string stop_at;  // the step during which the stop comes
    std::stop_source* stop = nullptr;
    test::TempDir game;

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
            .write_ticket =
                [this] {
                    run("ticket");
                    return std::shared_ptr<LaunchTicket>(new LaunchTicket(game.path(), "t-1"),
                                                         [this](LaunchTicket* ticket) {
                                                             calls.push_back("ticket gone");
                                                             delete ticket;
                                                         });
                },
            .ensure_client_options = [this] { run("options"); },
            .cleanup_leftover_mods = [this] { run("mods"); },
            .launch_game =
                [this](const std::string& java, const std::shared_ptr<LaunchTicket>& ticket) {
                    run("launch " + java + " " + ticket->ticket());
                },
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
                                        "launching", "ticket", "options", "mods",
                                        "launch /opt/java/bin/java t-1", "ticket gone", "release"}));
    EXPECT_EQ(sink.statuses(), (std::vector<std::string>{"Проверяем место на диске…", "Проверяем Java 17…",
                                                         "Проверяем обновления сборки…", "Готовим Forge…",
                                                         "Запускаем Minecraft…", "Игра запущена."}));
}

TEST(PlayWorker, AFailedStepStopsTheLaterOnesAndItsErrorComesOutUnchanged) {
    for (const char* failing : {"space", "java", "pack", "ticket", "options", "mods"}) {
        StepLog log{.failing = failing};
        test::RecordingSink sink;
        try {
            play_worker(log.steps(), sink);
            ADD_FAILURE() << "no failure";
        } catch (const UserError& error) {
            EXPECT_EQ(error.what(), std::string("сбой: ") + failing);
            EXPECT_EQ(error.kind(), ErrorKind::network);
        }
        // The game folder is let go of however the run ends, and a ticket written before the
        // failure goes first.
        const bool ticket_written =
            std::find(log.calls.begin(), log.calls.end(), "ticket") != log.calls.end() &&
            std::string(failing) != "ticket";
        std::vector<std::string> end = {failing};
        if (ticket_written)
            end.push_back("ticket gone");
        end.push_back("release");
        ASSERT_GE(log.calls.size(), end.size());
        EXPECT_EQ(std::vector<std::string>(log.calls.end() - static_cast<std::ptrdiff_t>(end.size()),
                                           log.calls.end()),
                  end);
        EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "launch /opt/java/bin/java t-1"), 0);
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
    EXPECT_EQ(failure_text(std::make_exception_ptr(std::runtime_error(""))),
              "Не удалось запустить игру: неизвестная ошибка.");
}

}  // namespace
}  // namespace quillmar
