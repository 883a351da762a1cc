// first_play_link: a first play (Java, the pack, Minecraft's files and Forge, up to the game's
// start) from a stand-in that plays a distant server: one 10 MB/s line that every body shares,
// and 30 ms before each answer. With the launcher's own numbers of downloads at once, then 2, 4, 8
// and 16 (or the counts given as arguments, 0 for its own), each into an empty app folder, against what the
// line alone needs for the same bytes. Prints "name: value" lines:
//   link_N_first_play_s         "▶ ВОЙТИ" to the game process started
//   link_N_bytes_mib            what crossed the line
//   link_N_vs_line              the first over the second divided by the line's rate (goal 1.15)
//   link_N_<step>_s             each step's share
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>

#include "bench_support.h"
#include "devserver/dev_server.h"
#include "devserver/disk_pack.h"
#include "launch/play_setup.h"
#include "play_timing.h"
#include "provision/java/java_discovery.h"
#include "session/context.h"
#include "session/server_list.h"

namespace fs = std::filesystem;
using namespace quillmar;
using quillmar::bench::print;
using quillmar::bench::seconds_of;

namespace {

constexpr double LINE_BYTES_PER_SECOND = 10e6;
constexpr std::chrono::milliseconds PER_REQUEST{30};
// A pack of a community's shape at a size the line carries in about half a minute.
constexpr int PACK_FILES = 1000;
constexpr int PACK_JARS = 40;

struct GameEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

std::shared_ptr<Context> signed_in(devserver::DevServer& server, const fs::path& app_dir) {
    const std::string device = "0d6c6f7e-1111-4222-8333-944455556666";
    LauncherState state;
    state.device_id = device;
    state.set_auth_token(server.sessions().open("Steve", device));
    state.username = "Steve";
    auto http = std::make_shared<HttpSession>(system_clock(), server.ca_file().string());
    return std::make_shared<Context>(
        std::move(state), AppPaths::under(app_dir),
        [](std::string_view, platform::CryptDirection) { return std::optional<std::string>(); }, http,
        server.base_url(), system_clock());
}

void first_play(devserver::DevServer& server, const fs::path& work, int transfers) {
    // 0: the launcher's own numbers.
    const std::string name =
        "link_" + (transfers == 0 ? std::string("default") : std::to_string(transfers)) + "_";
    auto ctx = signed_in(server, work / ("app-" + std::to_string(transfers)));
    PlaySources sources{
        server.base_url(), server.game_endpoints(),
        // Nothing installed: the runtime comes from the stand-in too.
        [](const fs::path& runtime_dir) {
            return JavaSearch{
                .runtime_dir = runtime_dir, .path_env = "", .path_extensions = {""}, .system_roots = {}};
        }};
    if (transfers > 0)
        sources.transfers = transfers;
    SilentSink sink;
    auto end = std::make_shared<GameEnd>();
    GameHandoff handoff{.started = [](std::shared_ptr<platform::GameProcess>) {},
                        .exited =
                            [end](const GameExitReport&) {
                                std::lock_guard lock(end->mutex);
                                end->ended = true;
                                end->changed.notify_all();
                            }};
    const PlaySteps real = play_steps(ctx, sources, sink, handoff, server_to_join(*ctx));
    std::map<std::string, double> steps;
    const PlaySteps measured =
        bench::timed_steps(real, [&steps](const char* step, double seconds) { steps[step] += seconds; });

    const std::uint64_t before = server.bytes_sent_over_link();
    const double whole = seconds_of([&] { play_worker(measured, sink); });
    const double bytes = static_cast<double>(server.bytes_sent_over_link() - before);
    print(name + "first_play_s", whole);
    print(name + "bytes_mib", bytes / (1 << 20));
    print(name + "vs_line", whole / (bytes / LINE_BYTES_PER_SECOND));
    for (const auto& [step, seconds] : steps)
        print(name + step + "_s", seconds);
    std::unique_lock lock(end->mutex);
    end->changed.wait_for(lock, std::chrono::minutes(2), [&] { return end->ended; });
}

}  // namespace

int main(int argc, char** argv) {
    bench::use_utf8_locale();
    const std::vector<int> counts = bench::counts_from(argc, argv, {0, 2, 4, 8, 16});
    try {
        std::cout << "load_average_start: " << bench::load_average() << std::endl;
        bench::WorkDir work(fs::temp_directory_path() /
                            ("quillmar-bench-link-" + std::to_string(::getpid())));
        const devserver::DiskPack pack =
            devserver::write_real_shaped_pack(work.path / "source", PACK_FILES, PACK_JARS);
        devserver::DevServerOptions options{0, &pack};
        options.game = {.asset_count = 600, .asset_max_bytes = 128 * 1024};
        options.link = {.bytes_per_second = LINE_BYTES_PER_SECOND, .per_request = PER_REQUEST};
        devserver::DevServer server(QUILLMAR_STAND_IN_DATA, options);
        for (const int transfers : counts)
            first_play(server, work.path, transfers);
        std::cout << "load_average_end: " << bench::load_average() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "first_play_link: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
