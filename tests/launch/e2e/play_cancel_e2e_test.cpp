// A play stopped in each of its slow steps against the stand-in (a download, the pack's unpack,
// a Forge processor): it ends with "Запуск отменён.", leaves no temporary, the pack record and
// every installed file as they were, and the next play completes.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/hashing.h"
#include "play_fixture.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_sync.h"
#include "support/process_helpers.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets an environment variable for the processes a test starts, and back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : _name(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() { ::unsetenv(_name); }

  private:
    const char* _name;
};

class PlayCancelE2E : public test::PlayTest {};

using test::StoppingSink;

struct CancelCase {
    const char* step;
    // Scripts the step's slowness and arms the stop; runs once the folder is installed.
    std::function<void(StoppingSink&, std::stop_source&)> arm;
};

TEST_F(PlayCancelE2E, AStopInEachStepLeavesTheFolderAsItWasAndTheNextPlayCompletes) {
    ASSERT_EQ(play(), "") << "the first play installs everything";
    const std::string pack_file = server.data().files.front().path;
    const std::string forge_version =
        path_utf8(paths().game_dir / "versions" / server.game().forge_version_id /
                  (server.game().forge_version_id + ".json"));
    std::optional<long long> processor_pid;
    std::jthread watcher;

    const CancelCase cases[] = {
        {"a download: a changed pack file arrives slowly",
         [&, this](StoppingSink& sink, std::stop_source& stop) {
             const std::string body(9u << 20, 'q');
             serve_meta([&](Json& meta) {
                 meta["version"] = "v2";
                 meta["files"][0]["sha256"] = sha256_hex(body);
                 meta["files"][0]["size"] = body.size();
             });
             const std::string served = "/downloads/files/" + pack_file;
             server.faults().push(served, {.body = body,
                                           .content_type = "application/octet-stream",
                                           .paced_block = 256u << 10,
                                           .pace = 100ms});
             server.faults().push(served, {.body = body, .content_type = "application/octet-stream"});
             sink.on_progress = [&stop](const StepProgress& step) {
                 if (step.caption == PACK_DOWNLOAD_CAPTION && step.done > (1u << 20))
                     stop.request_stop();
             };
         }},
        {"an unpack: a new archive version over a file the player changed",
         [&, this](StoppingSink& sink, std::stop_source& stop) {
             serve_meta([](Json& meta) { meta["bootstrap"]["version"] = "b2"; });
             test::write_text(paths().game_dir / pack_file, "the player's own edit");
             sink.on_progress = [&stop](const StepProgress& step) {
                 if (step.caption == PACK_UNPACK_CAPTION && step.done >= 1)
                     stop.request_stop();
             };
         }},
        {"a Forge processor: Forge's version record is gone, so its processors run again",
         [&, this](StoppingSink&, std::stop_source& stop) {
             fs::remove(u8path(forge_version));
             const fs::path pid_file = dir / "processor.pid";
             fs::remove(pid_file);
             watcher = std::jthread([&stop, &processor_pid, pid_file] {
                 for (int i = 0; i < 2400 && !processor_pid; ++i) {
                     std::this_thread::sleep_for(25ms);
                     const auto lines =
                         fs::exists(pid_file) ? test::read_lines(pid_file) : std::vector<std::string>{};
                     if (!lines.empty() && !lines[0].empty())
                         processor_pid = std::stoll(lines[0]);
                 }
                 stop.request_stop();
             });
         }},
    };

    for (const CancelCase& cancel : cases) {
        SCOPED_TRACE(cancel.step);
        StoppingSink sink;
        std::stop_source stop;
        std::optional<ScopedVariable> stall, pid_file;
        if (std::string(cancel.step).starts_with("a Forge")) {
            stall.emplace("QUILLMAR_FAKE_FORGE_STALL", "20");
            pid_file.emplace("QUILLMAR_FAKE_FORGE_PID_FILE", path_utf8(dir / "processor.pid"));
        }
        cancel.arm(sink, stop);
        const auto before = test::folder_digests(paths().game_dir);

        EXPECT_EQ(play(sink, stop), PLAY_STOPPED);
        if (watcher.joinable())
            watcher.join();
        stall.reset();
        pid_file.reset();

        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(test::folder_digests(paths().game_dir), before)
            << "the record and every installed file as they were";
        if (processor_pid) {
            errno = 0;
            EXPECT_EQ(::kill(static_cast<pid_t>(*processor_pid), 0), -1) << "the processor is gone";
            EXPECT_EQ(errno, ESRCH);
            EXPECT_EQ(test::read_lines(dir / "processor.pid").size(), 1u)
                << "ended, not left to finish its wait";
            processor_pid.reset();
        }

        EXPECT_EQ(play(), "") << "the next play completes";
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace quillmar
