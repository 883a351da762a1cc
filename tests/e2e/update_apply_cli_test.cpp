/*
 * Runs the launcher's update mode as a real process and judges it by exit code, log and files.
 * Both tests pass a pid, a destination and a source after the flag, with APPDATA redirected into a
 * temporary folder. One is refused at the pid; the other goes through to the restarted program.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process.h"
#include "support/process_helpers.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the built launcher with APPDATA pointing into the test's folder.
platform::ProcessResult run_launcher(const fs::path& appdata, std::vector<std::string> arguments) {
    // With sh -c the first argument after the script becomes $0, here the APPDATA folder, and the
    // rest become "$@": the launcher and its arguments. Quoting keeps blanks intact, and exec
    // makes the exit code the launcher's own.
    std::vector<std::string> command = {"-c", "APPDATA=\"$0\" exec \"$@\"", appdata.string(),
                                        QUILLMAR_LAUNCHER_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    platform::ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = command;
    return platform::run_captured(spec, 60s);
}

TEST(UpdateApplyCli, ABadPidExitsWithTwoAndWritesNoLog) {
    test::TempDir dir;
    auto result = run_launcher(dir.path(), {"--quillmar-apply-update", "x", "/a", "/b"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_FALSE(fs::exists(dir / "Quillmar"));
}

TEST(UpdateApplyCli, AFullRunSwapsTheExecutableAndStartsIt) {
    test::TempDir dir;
    const fs::path destination = dir / "install" / "quillmar-launcher";
    const fs::path source = dir / "download" / "quillmar-launcher";
    test::write_text(destination, "old");
    test::write_padded_script(source, "echo started > started.txt", 1048576 + 10);
    // This process has already ended, so the updater has nothing to wait for.
    const auto pid = std::to_string(test::finished_pid());

    auto result =
        run_launcher(dir.path(), {"--quillmar-apply-update", pid, destination.string(), source.string()});

    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(test::log_messages(dir / "Quillmar" / "updates" / "update_apply.log"),
              (std::vector<std::string>{"updater start pid=" + pid, "process exited, applying", "replaced ok",
                                        "restarted"}));
    // The restarted program outlives the updater's exit, so its file is awaited. Its relative name
    // also shows that the working directory was the install folder.
    EXPECT_TRUE(test::wait_for_file(dir / "install" / "started.txt"));
}

}  // namespace
}  // namespace quillmar
