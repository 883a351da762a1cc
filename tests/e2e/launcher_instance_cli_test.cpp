/*
 * Starts the built launcher twice on one APPDATA folder and checks that the second process ends
 * with 0 while the first keeps running. The first stays in the background; the second is run to
 * its end and its output captured. Polling covers the delay between starting or killing a process
 * and seeing the effect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "app/launcher_instance.h"
#include "platform/game_process.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::pair<std::string, std::string>> launcher_environment(const fs::path& appdata) {
    // Nothing answers on the discard port: the launcher waits at its first screen.
    return {{"APPDATA", appdata.string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QUILLMAR_API_BASE", "http://127.0.0.1:9"}};
}

// Gives up after 800 sleeps of 25 ms, about 20 s. The condition is evaluated once more for the
// result, so it must bear repeated calls.
bool wait_until(const std::function<bool()>& condition) {
    for (int i = 0; i < 800 && !condition(); ++i)
        std::this_thread::sleep_for(25ms);
    return condition();
}

TEST(LauncherInstanceCli, ASecondLauncherForTheSameFolderLeavesTheFirstInCharge) {
    test::TempDir dir;
    const fs::path lock = dir / "Quillmar" / INSTANCE_LOCK_NAME;
    auto first = platform::GameProcess::start(
        {.program = QUILLMAR_LAUNCHER_EXE, .environment = launcher_environment(dir.path())}, {});
    // A lock that cannot be taken shows that the first launcher holds it, so the second one starts
    // only after that.
    ASSERT_TRUE(wait_until([&] { return fs::exists(lock) && !platform::FileLock::try_acquire(lock); }));

    platform::ProcessSpec second;
    // env takes NAME=value arguments before the program, which gives the second launcher the same
    // settings as the first.
    second.program = "/usr/bin/env";
    for (const auto& [name, value] : launcher_environment(dir.path()))
        second.arguments.push_back(name + "=" + value);
    second.arguments.push_back(QUILLMAR_LAUNCHER_EXE);
    const platform::ProcessResult result = platform::run_captured(second, 60s);

    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(first->running());
    EXPECT_EQ(fs::file_size(dir / "Quillmar" / INSTANCE_REQUEST_NAME), 0u);  // answered
    ::kill(static_cast<pid_t>(first->pid()), SIGKILL);
    // The kill takes effect later, so the exit is awaited before the temporary folder goes.
    EXPECT_TRUE(wait_until([&] { return !first->running(); }));
}

}  // namespace
}  // namespace quillmar
