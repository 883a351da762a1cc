#include <gtest/gtest.h>
#include <unistd.h>

#include "maintenance/update_apply.h"
#include "support/fake_clock.h"
#include "support/process_helpers.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

constexpr std::size_t ONE_MIB = 1048576;

class UpdateApply : public testing::Test {
  protected:
    TempDir dir;
    test::FakeClock clock;
    UpdateApplier applier{dir / "updates", clock};
    fs::path destination = dir / "bin" / "launcher";
    fs::path source = dir / "staged" / "launcher-new";

    void SetUp() override { fs::create_directories(destination.parent_path()); }

    std::vector<std::string> log() { return test::log_messages(applier.update_apply_log_path()); }
    void stage(std::size_t size = ONE_MIB, bool executable = true) {
        test::write_padded_script(source, "echo started > started.txt", size, executable);
    }
};

TEST_F(UpdateApply, CommandLineSelectsTheModeOnlyWithFlagPidAndDestination) {
    using Args = std::vector<std::string>;
    EXPECT_FALSE(applier.maybe_run_apply_update_cli({"launcher"}));
    EXPECT_FALSE(applier.maybe_run_apply_update_cli({"launcher", "--quillmar-apply-update", "12"}));
    EXPECT_FALSE(
        applier.maybe_run_apply_update_cli(Args{"launcher", "--QUILLMAR-APPLY-UPDATE", "1", "/a", "/b"}));
    EXPECT_EQ(
        applier.maybe_run_apply_update_cli(Args{"launcher", "--quillmar-apply-update", "x", "/a", "/b"}), 2);
    EXPECT_EQ(applier.maybe_run_apply_update_cli(Args{"launcher", "--quillmar-apply-update", "1.5", "/a"}),
              2);
    EXPECT_FALSE(fs::exists(applier.update_apply_log_path())) << "a bad pid writes no log";
}

TEST_F(UpdateApply, ACompleteRunSwapsStartsAndLogsFourLines) {
    test::write_text(destination, "old launcher");
    stage();
    const std::string staged = test::read_text(source);
    const long long pid = test::finished_pid();

    EXPECT_EQ(applier.run_apply_update_worker(pid, destination, source), 0);

    EXPECT_EQ(log(), (std::vector<std::string>{"updater start pid=" + std::to_string(pid),
                                               "process exited, applying", "replaced ok", "restarted"}));
    EXPECT_EQ(test::read_text(destination), staged);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_FALSE(fs::exists(dir / "bin" / "launcher.old"));
    EXPECT_EQ(clock.slept(), 2s);
    // The new launcher really ran, in its own folder.
    EXPECT_TRUE(test::wait_for_file(dir / "bin" / "started.txt"));
}

// "launcher" alone, as a shortcut started from the launcher's folder passes it, once left the
// restart without a folder to start in.
TEST_F(UpdateApply, ABareDestinationNameIsTakenFromTheCurrentFolder) {
    test::write_text(destination, "old launcher");
    stage();
    const fs::path before = fs::current_path();
    fs::current_path(destination.parent_path());
    const auto code = applier.maybe_run_apply_update_cli({"launcher", "--quillmar-apply-update",
                                                          std::to_string(test::finished_pid()), "launcher",
                                                          source.string()});
    fs::current_path(before);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log().back(), "restarted");
    EXPECT_TRUE(test::wait_for_file(dir / "bin" / "started.txt"));
}

TEST_F(UpdateApply, EachRunRewritesTheLog) {
    test::write_text(applier.update_apply_log_path(), "[2020-01-01 00:00:00] from an earlier run\n");
    EXPECT_EQ(applier.run_apply_update_worker(0, destination, source), 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"updater start pid=0", "process exited, applying",
                                               "missing staged exe"}));
}

TEST_F(UpdateApply, StagedFileMustBeARegularFileOfAtLeastOneMib) {
    const std::pair<std::size_t, UpdateApplier::Replaced> cases[] = {
        {ONE_MIB - 1, UpdateApplier::Replaced::failed}, {ONE_MIB, UpdateApplier::Replaced::now}};
    for (const auto& [size, outcome] : cases) {
        fs::remove(destination);
        stage(size);
        EXPECT_EQ(applier.replace_launcher_exe(source, destination), outcome) << size;
    }
    EXPECT_EQ(applier.replace_launcher_exe(dir / "nothing-here", destination),
              UpdateApplier::Replaced::failed);
    fs::create_directories(dir / "a-folder");
    EXPECT_EQ(applier.replace_launcher_exe(dir / "a-folder", destination), UpdateApplier::Replaced::failed);
    EXPECT_EQ(log(), (std::vector<std::string>{"missing staged exe", "replaced ok", "missing staged exe",
                                               "missing staged exe"}));
}

TEST_F(UpdateApply, AMissingDestinationIsFilledAndALeftoverOldFileRemoved) {
    stage();
    test::write_text(dir / "bin" / "launcher.old", "left by an earlier run");
    EXPECT_EQ(applier.replace_launcher_exe(source, destination), UpdateApplier::Replaced::now);
    EXPECT_TRUE(fs::exists(destination));
    EXPECT_FALSE(fs::exists(dir / "bin" / "launcher.old"));
    EXPECT_EQ(clock.sleeps(), 0);
}

TEST_F(UpdateApply, SixtyFailedAttemptsEndTheRunWithExitOne) {
    test::write_text(destination, "old launcher");
    stage();
    // A folder with content at the ".old" path can neither be deleted nor renamed over, so
    // every attempt fails the way a locked executable would.
    test::write_text(dir / "bin" / "launcher.old" / "keep", "x");

    EXPECT_EQ(applier.run_apply_update_worker(test::finished_pid(), destination, source), 1);

    auto messages = log();
    ASSERT_EQ(messages.size(), 2u + 60u + 1u);
    for (int attempt = 1; attempt <= 60; ++attempt)
        EXPECT_EQ(messages[1 + attempt].rfind("replace try " + std::to_string(attempt) + ": ", 0), 0u)
            << messages[1 + attempt];
    EXPECT_GT(messages[2].size(), std::string("replace try 1: ").size()) << "the system's error text is kept";
    EXPECT_EQ(messages.back(), "replace failed after retries");
    EXPECT_EQ(test::read_text(destination), "old launcher");
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(clock.slept(), 2s + 60s);
}

TEST_F(UpdateApply, AProcessThatKeepsRunningTimesOutAfterThreeMinutes) {
    stage();
    EXPECT_EQ(applier.run_apply_update_worker(getpid(), destination, source), 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"updater start pid=" + std::to_string(getpid()),
                                               "timeout waiting for pid=" + std::to_string(getpid())}));
    EXPECT_GE(clock.slept(), 180s);
    EXPECT_LT(clock.slept(), 181s);
    EXPECT_TRUE(fs::exists(source)) << "nothing was swapped";
}

TEST_F(UpdateApply, ALauncherThatCannotStartIsReported) {
    stage(ONE_MIB, false);
    EXPECT_EQ(applier.run_apply_update_worker(-1, destination, source), 1);
    auto messages = log();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2], "replaced ok");
    EXPECT_EQ(messages[3].rfind("restart failed: ", 0), 0u) << messages[3];
}

TEST(LegacyUpdaters, OnlyBatchAndCommandUpdatersAreDeleted) {
    TempDir dir;
    const fs::path updates = dir / "updates";
    for (const char* name : {"apply_update_7.cmd", "apply_update.BAT", "apply_update_7.ps1", "other.bat",
                             "apply_update_notes.txt"})
        test::write_text(updates / name, "x");
    purge_legacy_bat_updaters(updates);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(updates))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"apply_update_7.ps1", "other.bat", "apply_update_notes.txt"}));
    purge_legacy_bat_updaters(dir / "missing");  // no folder: nothing to do, no error
}

}  // namespace
}  // namespace quillmar
