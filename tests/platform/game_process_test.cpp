#include "platform/game_process.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>

#include "core/user_error.h"
#include "support/process_helpers.h"
#include "support/temp_dir.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// What the watch reported, and from which thread.
struct ExitRecord {
    std::promise<ExitCode> code;
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::string thread_name;

    GameProcess::ExitHandler handler() {
        return [this](ExitCode exit_code) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            {
                std::lock_guard lock(mutex);
                thread_name = name;
            }
            if (++calls == 1)
                code.set_value(exit_code);
        };
    }

    // Bounded only so that a broken watch fails the test instead of hanging it.
    ExitCode wait() {
        auto future = code.get_future();
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the game's end was never reported";
            return std::nullopt;
        }
        return future.get();
    }
};

GameProcessSpec shell(const std::string& script, const fs::path& working_dir = {},
                      std::vector<std::string> arguments = {}) {
    GameProcessSpec spec{
        .program = "/bin/sh", .arguments = {"-c", script, "game"}, .working_dir = working_dir};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    return spec;
}

TEST(GameProcess, ReportsTheExitCodeOnceFromTheWatchThread) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        // A killed game must not read as a clean exit.
        {"kill -KILL $$", -9},
        {"kill -SEGV $$", -11},
    };
    for (const auto& [script, expected] : cases) {
        ExitRecord record;
        auto game = GameProcess::start(shell(script), record.handler());
        EXPECT_GT(game->pid(), 0) << script;
        EXPECT_EQ(record.wait(), expected) << script;
        EXPECT_FALSE(game->running()) << script;
        EXPECT_EQ(game->exit_code(), expected) << script;
        EXPECT_EQ(record.calls, 1) << script;
        std::lock_guard lock(record.mutex);
        EXPECT_EQ(record.thread_name, std::string(GAME_WATCH_THREAD_NAME.substr(0, 15))) << script;
    }
}

TEST(GameProcess, ProgramThatCannotStartThrowsTheSystemsText) {
    test::TempDir dir;
    test::write_text(dir / "not-executable.sh", "exit 0\n");
    const std::pair<fs::path, int> cases[] = {
        {dir / "missing-java", ENOENT},
        {dir / "not-executable.sh", EACCES},
    };
    for (const auto& [program, error] : cases) {
        ExitRecord record;
        try {
            GameProcess::start({.program = program}, record.handler());
            ADD_FAILURE() << program << " started";
        } catch (const UserError& failure) {
            EXPECT_NE(std::string(failure.what()).find(std::strerror(error)), std::string::npos)
                << failure.what();
        }
        EXPECT_EQ(record.calls, 0) << program;
    }
}

TEST(GameProcess, RunsInItsFolderWithItsArgumentsAndThisProcesssOutput) {
    test::TempDir dir;
    ExitRecord record;
    const std::string script =
        "out=$(readlink /proc/$$/fd/1); echo \"$out\" > stdout.txt; pwd -P > here.txt; printf '%s\\n' \"$@\" "
        "> args.txt";
    GameProcess::start(shell(script, dir.path(), {"two words", "Привет", ""}), record.handler());
    EXPECT_EQ(record.wait(), 0);

    EXPECT_EQ(test::read_lines(dir / "here.txt"),
              std::vector<std::string>{fs::canonical(dir.path()).string()});
    EXPECT_EQ(test::read_lines(dir / "args.txt"), (std::vector<std::string>{"two words", "Привет", ""}));
    // Not a pipe of the launcher's: the game writes where the launcher writes.
    EXPECT_EQ(test::read_lines(dir / "stdout.txt"),
              std::vector<std::string>{fs::read_symlink("/proc/self/fd/1").string()});
}

// A game that prints without end must not fill the disk with its run log.
TEST(GameProcess, ABoundedOutputFileKeepsItsHeadAndTail) {
    test::TempDir dir;
    ExitRecord record;
    GameProcessSpec spec = shell(
        "echo first; i=0; while [ $i -lt 60000 ]; do echo \"line $i of the flood\"; "
        "i=$((i+1)); done; echo last",
        dir.path());
    spec.output_file = dir / "out.log";
    spec.output_limit = 256 << 10;
    GameProcess::start(spec, record.handler());
    EXPECT_EQ(record.wait(), 0);
    const std::string kept = test::read_text(dir / "out.log");
    EXPECT_LE(kept.size(), spec.output_limit);
    EXPECT_TRUE(kept.starts_with("first\nline 0 of the flood\n"));
    EXPECT_TRUE(kept.ends_with("line 59999 of the flood\nlast\n"));
}

TEST(GameProcess, GoesOnWhenTheLauncherDropsItsHandle) {
    test::TempDir dir;
    ExitRecord record;
    auto game = GameProcess::start(shell("while [ ! -e go ]; do sleep 0.05; done; exit 4", dir.path()),
                                   record.handler());
    EXPECT_TRUE(game->running());
    EXPECT_EQ(game->exit_code(), std::nullopt);
    const long long pid = game->pid();
    game.reset();

    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << "the game was stopped with its handle";
    test::write_text(dir / "go", "");
    EXPECT_EQ(record.wait(), 4);
    EXPECT_EQ(record.calls, 1);
}

}  // namespace
}  // namespace quillmar::platform
