#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <stop_token>
#include <thread>

#include "platform/platform.h"
#include "platform/process.h"
#include "support/fake_clock.h"
#include "support/process_helpers.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

platform::ProcessSpec shell(const std::string& script, const fs::path& working_dir = {}) {
    platform::ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", script};
    spec.working_dir = working_dir;
    return spec;
}

TEST(Process, CapturesMergedOutputAndTheExitCode) {
    auto result = platform::run_captured(shell("echo out; echo err >&2; exit 3"), 10s);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_NE(result.output.find("out\n"), std::string::npos);
    EXPECT_NE(result.output.find("err\n"), std::string::npos);
}

TEST(Process, RunsInTheGivenFolder) {
    test::TempDir dir;
    auto result = platform::run_captured(shell("pwd", dir.path()), 10s);
    EXPECT_EQ(result.output, fs::canonical(dir.path()).string() + "\n");
}

TEST(Process, AHangingProgramIsCutOffAtTheTimeOut) {
    auto result = platform::run_captured(shell("echo begun; exec sleep 30"), 500ms);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.output, "begun\n");
}

// A stop ends the program at once, whatever time it was given: the child is gone, not left to
// finish on its own.
TEST(Process, AStopEndsTheProgram) {
    test::TempDir dir;
    const fs::path pid_file = dir / "pid";
    std::stop_source stop;
    std::thread asker([&] {
        for (int i = 0; i < 2000 && !fs::exists(pid_file); ++i)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(20ms);  // the shell has written the whole number
        stop.request_stop();
    });
    platform::ProcessSpec spec = shell("echo $$ > \"$0\"; exec sleep 30");
    spec.arguments.push_back(pid_file.string());
    auto result = platform::run_captured(spec, 60s, stop.get_token());
    asker.join();
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, -1);
    const auto pid = test::read_lines(pid_file);
    ASSERT_EQ(pid.size(), 1u);
    errno = 0;
    EXPECT_EQ(::kill(static_cast<pid_t>(std::stol(pid[0])), 0), -1);
    EXPECT_EQ(errno, ESRCH);

    // Asked before it starts, it never does.
    auto unstarted = platform::run_captured(shell("exit 0"), 10s, stop.get_token());
    EXPECT_FALSE(unstarted.started);
    EXPECT_TRUE(unstarted.stopped);
}

TEST(Process, AMissingProgramDoesNotStart) {
    platform::ProcessSpec spec;
    spec.program = "/nonexistent/java";
    auto result = platform::run_captured(spec, 5s);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.error.empty());
}

TEST(WaitForPid, GoneAndInvalidIdsCountAsExited) {
    test::FakeClock clock;
    EXPECT_TRUE(platform::wait_for_pid_exit(0, 180s, clock));
    EXPECT_TRUE(platform::wait_for_pid_exit(-4, 180s, clock));
    EXPECT_TRUE(platform::wait_for_pid_exit(test::finished_pid(), 180s, clock));
    EXPECT_EQ(clock.sleeps(), 0);
}

TEST(WaitForPid, ProbesEveryHalfSecondUntilTheProcessEnds) {
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "0.3", nullptr);
        _exit(127);
    }
    // Reap it as soon as it ends, as its real parent would.
    std::thread reaper([child] { waitpid(child, nullptr, 0); });
    EXPECT_TRUE(platform::wait_for_pid_exit(child, 30s, system_clock()));
    reaper.join();

    test::FakeClock clock;
    EXPECT_FALSE(platform::wait_for_pid_exit(getpid(), 3s, clock));
    EXPECT_EQ(clock.sleeps(), 6);
}

TEST(StartDetached, RunsTheProgramInItsFolderWithNullStreams) {
    test::TempDir dir;
    test::write_padded_script(dir / "app" / "run",
                              "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                              "echo \"$fds\" > streams.tmp && mv streams.tmp streams.txt",
                              0);
    const Done started = platform::start_detached(dir / "app" / "run", dir / "app");
    EXPECT_TRUE(started) << started.error();
    ASSERT_TRUE(test::wait_for_file(dir / "app" / "streams.txt"));
    EXPECT_EQ(test::read_text(dir / "app" / "streams.txt"), "/dev/null\n/dev/null\n/dev/null\n");
    const Done missing = platform::start_detached(dir / "missing", dir.path());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, ENOENT);
    EXPECT_FALSE(missing.error().empty());
}

TEST(Machine, ReportsMemoryDiskAndArchitecture) {
    auto memory = platform::total_physical_memory_bytes();
    ASSERT_TRUE(memory);
    EXPECT_GT(*memory, 256u << 20);
    test::TempDir dir;
    auto free_here = platform::free_disk_bytes(dir.path());
    ASSERT_TRUE(free_here);
    EXPECT_EQ(platform::free_disk_bytes(dir / "not" / "yet" / "made").has_value(), true);
#if defined(__x86_64__)
    EXPECT_EQ(platform::host_arch(), "x64");
#elif defined(__aarch64__)
    EXPECT_EQ(platform::host_arch(), "aarch64");
#endif
    EXPECT_EQ(platform::executable_path(), fs::canonical("/proc/self/exe"));
}

TEST(Machine, NoDataProtectionOrRebootRenamesOutsideWindows) {
    EXPECT_FALSE(platform::dpapi_crypt("token", platform::CryptDirection::protect));
    EXPECT_FALSE(platform::reboot_rename_supported());
    const Done scheduled = platform::schedule_rename_at_reboot("/a", "/b", true);
    ASSERT_FALSE(scheduled);
    EXPECT_EQ(scheduled.failure().code, ENOSYS);
}

TEST(FlushFileSystem, FlushesAnExistingFolderAndNamesTheErrorOtherwise) {
    test::TempDir dir;
    if (!platform::FILE_SYSTEM_FLUSH)
        GTEST_SKIP() << "no file system flush on this system";
    const Done flushed = platform::flush_file_system(dir.path());
    EXPECT_TRUE(flushed) << flushed.error();
    const Done missing = platform::flush_file_system(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, ENOENT);
    EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace quillmar
