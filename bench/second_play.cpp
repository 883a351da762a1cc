// second_play: "▶ ВОЙТИ" to the game process started when nothing needs to change (the 1,000-file
// pack in place, Forge installed), split by step, against the sum of the parts no launcher can
// skip, measured in the same run. Prints "name: value" lines:
//   second_play_vs_parts  the whole over (Java version probe + no-change pack check + the two
//                         game-ticket round trips); the goal is at most 1.3
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>

#include "bench_support.h"
#include "devserver/dev_server.h"
#include "devserver/disk_pack.h"
#include "launch/play_setup.h"
#include "play_timing.h"
#include "provision/java/java_discovery.h"
#include "provision/java/java_install.h"
#include "provision/pack/pack_sync.h"
#include "session/context.h"
#include "session/server_list.h"
#include "session/step_setups.h"

namespace fs = std::filesystem;
using namespace quillmar;
using Wall = std::chrono::steady_clock;

namespace {

using quillmar::bench::load_average;
using quillmar::bench::median;
using quillmar::bench::WorkDir;

constexpr int FILE_COUNT = 1000;
constexpr std::uint64_t PACK_BYTES = 64ull << 20;
constexpr int RUNS = 7;

double seconds_since(Wall::time_point start) {
    return std::chrono::duration<double>(Wall::now() - start).count();
}

template <typename F>
double timed(F&& work) {
    const auto start = Wall::now();
    work();
    return seconds_since(start);
}

// Waits for each game to end before the next play.
class GameEnds {
  public:
    GameHandoff handoff() {
        const int play = ++_started;
        return {.started = [](std::shared_ptr<platform::GameProcess>) {},
                .exited =
                    [this, play](const GameExitReport&) {
                        std::lock_guard lock(_mutex);
                        _ended = play;
                        _changed.notify_all();
                    }};
    }
    void wait_for_last() {
        std::unique_lock lock(_mutex);
        if (!_changed.wait_for(lock, std::chrono::minutes(2), [this] { return _ended == _started.load(); }))
            throw std::runtime_error("the game did not end");
    }

  private:
    std::atomic<int> _started{0};
    std::mutex _mutex;
    std::condition_variable _changed;
    int _ended = 0;
};

}  // namespace

int main() {
    bench::use_utf8_locale();
    try {
        std::cout << "load_average_start: " << load_average() << std::endl;
        WorkDir work(fs::temp_directory_path() / ("quillmar-bench-play-" + std::to_string(::getpid())));
        const devserver::DiskPack pack =
            devserver::write_sparse_pack(work.path / "source", FILE_COUNT, PACK_BYTES);
        devserver::DevServer server(QUILLMAR_STAND_IN_DATA, devserver::DevServerOptions{0, &pack});

        const std::string device = "0d6c6f7e-1111-4222-8333-944455556666";
        LauncherState state;
        state.device_id = device;
        state.set_auth_token(server.sessions().open("Steve", device));
        state.username = "Steve";
        state.settings.auto_connect = true;
        auto http = std::make_shared<HttpSession>(system_clock(), server.ca_file().string());
        auto ctx = std::make_shared<Context>(
            std::move(state), AppPaths::under(work.path / "app"),
            [](std::string_view, platform::CryptDirection) { return std::optional<std::string>(); }, http,
            server.base_url(), system_clock());
        refresh_servers(*ctx);
        // The machine's own Java 17, as a player who has one: found, not installed.
        const PlaySources sources{server.base_url(), server.game_endpoints(), {}};
        SilentSink sink;
        GameEnds games;

        // The first play installs everything; it is not timed.
        play_worker(play_steps(ctx, sources, sink, games.handoff(), server_to_join(*ctx)), sink);
        games.wait_for_last();

        std::map<std::string, std::vector<double>> steps;
        std::vector<double> wholes, probes, pack_checks, tickets;
        std::string java;
        for (int run = 0; run < RUNS; ++run) {
            PlaySteps real = play_steps(ctx, sources, sink, games.handoff(), server_to_join(*ctx));
            // The folder's claim and the space check stay out: a second play is timed by its parts.
            const PlaySteps measured = bench::timed_steps(
                PlaySteps{.ensure_java = real.ensure_java,
                          .ensure_pack = real.ensure_pack,
                          .ensure_forge = real.ensure_forge,
                          .write_ticket = real.write_ticket,
                          .ensure_client_options = real.ensure_client_options,
                          .cleanup_leftover_mods = real.cleanup_leftover_mods,
                          .launch_game = real.launch_game},
                [&steps](const char* step, double seconds) { steps[step].push_back(seconds); });
            wholes.push_back(timed([&] { play_worker(measured, sink); }));
            games.wait_for_last();

            // The parts no launcher can skip, right after, on the same machine state.
            java = real.ensure_java();
            probes.push_back(timed([&] { java_major(java); }));
            pack_checks.push_back(timed([&] { ensure_pack(*ctx, sink); }));
            tickets.push_back(timed([&] {
                const HttpResponse issued = http->send(
                    HttpRequest::post(ctx->api_base + "/api/auth/game-ticket").bearer(ctx->auth_token()));
                const std::string ticket = Json::parse(issued.body).value("token", "");
                http->send(HttpRequest::get(ctx->api_base + "/api/session").bearer(ticket));
            }));
        }

        for (const auto& [name, times] : steps)
            std::cout << "step_" << name << "_ms: " << median(times) * 1000 << std::endl;
        const double whole = median(wholes);
        const double parts = median(probes) + median(pack_checks) + median(tickets);
        std::cout << "second_play_ms: " << whole * 1000 << std::endl;
        std::cout << "part_java_probe_ms: " << median(probes) * 1000 << std::endl;
        std::cout << "part_pack_check_ms: " << median(pack_checks) * 1000 << std::endl;
        std::cout << "part_ticket_round_trips_ms: " << median(tickets) * 1000 << std::endl;
        std::cout << "second_play_vs_parts: " << whole / parts << std::endl;
        // The probe of an unchanged runtime is remembered within a run; this is the figure
        // without it, should a launcher restart make the probe due again.
        std::cout << "second_play_vs_parts_without_probe: " << whole / (parts - median(probes)) << std::endl;
        std::cout << "load_average_end: " << load_average() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "second_play: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
