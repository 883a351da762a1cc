#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "platform/game_process.h"
#include "platform/process.h"
#include "support/process_helpers.h"
#include "support/temp_dir.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The shell's own open descriptors, one number a line. The glob's folder is closed again
// before each is looked at, so it is not among them.
const char* LIST_DESCRIPTORS = "for f in /proc/$$/fd/*; do [ -e \"$f\" ] && echo \"${f##*/}\"; done; exit 0";

// Descriptors of this process that aren't marked close-on-exec, as libraries leave theirs: a
// file, a socket (libcurl's) and one far up the table.
class Leaky {
  public:
    Leaky() {
        _fds = {::open("/dev/null", O_RDONLY), ::socket(AF_INET, SOCK_STREAM, 0)};
        _fds.push_back(::fcntl(_fds[0], F_DUPFD, 200));
        for (int fd : _fds)
            EXPECT_GE(fd, 3);
    }
    ~Leaky() {
        for (int fd : _fds)
            ::close(fd);
    }

  private:
    std::vector<int> _fds;
};

TEST(ChildHandles, NothingButTheStandardStreamsReachesAChild) {
    test::TempDir dir;
    const std::pair<const char*, std::function<Lines()>> starters[] = {
        {"the game",
         [&] {
             std::promise<ExitCode> ended;
             GameProcess::start({.program = "/bin/sh",
                                 .arguments = {"-c", std::string("exec >\"$0\"; ") + LIST_DESCRIPTORS,
                                               (dir / "fds.txt").string()}},
                                [&ended](ExitCode code) { ended.set_value(code); });
             auto done = ended.get_future();
             // Bounded only so that a broken watch fails the test instead of hanging it.
             if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready || done.get() != 0)
                 return Lines{"the game did not end well"};
             return test::read_lines(dir / "fds.txt");
         }},
        {"a captured run",
         [] {
             const ProcessResult result = run_captured(
                 {.program = "/bin/sh", .arguments = {"-c", LIST_DESCRIPTORS}}, std::chrono::seconds(30));
             Lines lines;
             for (size_t at = 0; at < result.output.size();) {
                 const size_t end = result.output.find('\n', at);
                 lines.push_back(result.output.substr(at, end - at));
                 at = end == std::string::npos ? result.output.size() : end + 1;
             }
             return lines;
         }},
    };
    Leaky leaky;
    for (const auto& [name, start] : starters)
        EXPECT_EQ(start(), (Lines{"0", "1", "2"})) << name;
}

}  // namespace
}  // namespace quillmar::platform
