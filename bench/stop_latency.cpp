// stop_latency: how long a stop takes to end each slow step of a play ("Отмена" promises about a
// second), timed from the stop's request to the step's failure. Prints "name: value" lines:
//   stop_download_ms   a download the stand-in trickles out (64 KiB every 200 ms), stopped from
//                      another thread 50 ms after its first bytes, while the line is quiet
//   stop_silent_server_ms  a request the stand-in doesn't answer for 20 s, stopped 300 ms in
//   stop_unpack_ms     the pack's archive (128 MiB in 32 members) unpacked over a folder,
//                      stopped after its second member
//   stop_processor_ms  a whole Forge install whose first processor is made to wait, stopped
//                      once that process runs
// Each the median and the longest of RUNS.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>

#include "bench_support.h"
#include "core/archive.h"
#include "core/hashing.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "devserver/dev_server.h"
#include "devserver/zip_writer.h"
#include "gamelib/library.h"
#include "net/verified_download.h"
#include "provision/pack/staged_unpack.h"

namespace fs = std::filesystem;
using namespace quillmar;
using Wall = std::chrono::steady_clock;

namespace {

using quillmar::bench::load_average;
using quillmar::bench::median;
using quillmar::bench::WorkDir;

constexpr int RUNS = 5;

// The time from the stop to `work` giving up, which must end by throwing.
double stop_to_end_ms(const std::function<void(std::stop_token, const std::function<void()>& stop)>& work) {
    std::stop_source source;
    Wall::time_point asked{};
    const auto stop = [&] {
        asked = Wall::now();
        source.request_stop();
    };
    try {
        work(source.get_token(), stop);
    } catch (const std::exception&) {
        return std::chrono::duration<double, std::milli>(Wall::now() - asked).count();
    }
    throw std::runtime_error("the work was not stopped");
}

void report(const char* name, std::vector<double> values) {
    const double longest = *std::max_element(values.begin(), values.end());
    std::cout << name << "_ms: " << median(values) << "\n" << name << "_max_ms: " << longest << std::endl;
}

std::string noise(std::size_t bytes, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string text(bytes, '\0');
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(text.data() + i, &value, 8);
    }
    return text;
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::cout << "load_average_start: " << load_average() << std::endl;
    const WorkDir work(fs::temp_directory_path() / ("quillmar-bench-stop-" + std::to_string(::getpid())));
    devserver::DevServer server(QUILLMAR_STAND_IN_DATA);
    HttpSession http(system_clock(), server.ca_file().string());

    std::vector<double> download;
    const std::string body = noise(4u << 20, 1);
    for (int run = 0; run < RUNS; ++run) {
        server.faults().push("/bench/file.bin", {.body = body,
                                                 .content_type = "application/octet-stream",
                                                 .paced_block = 64u << 10,
                                                 .pace = std::chrono::milliseconds(200)});
        DownloadSpec spec{server.url("/bench/file.bin"), work.path / "file.bin",
                          Digest::sha256(sha256_hex(body)), body.size()};
        download.push_back(stop_to_end_ms([&](std::stop_token stop, const std::function<void()>& ask) {
            std::atomic<bool> arrived{false};
            std::jthread asker([&] {
                while (!arrived)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ask();
            });
            download_verified(
                http, spec, [&](std::size_t) { arrived = true; }, stop);
        }));
    }
    report("stop_download", download);

    std::vector<double> silent;
    for (int run = 0; run < RUNS; ++run) {
        server.faults().push(
            "/bench/silent.bin",
            {.body = body, .content_type = "application/octet-stream", .delay = std::chrono::seconds(20)});
        const std::size_t before = server.faults().seen("/bench/silent.bin").size();
        DownloadSpec spec{server.url("/bench/silent.bin"), work.path / "silent.bin",
                          Digest::sha256(sha256_hex(body)), body.size()};
        silent.push_back(stop_to_end_ms([&](std::stop_token stop, const std::function<void()>& ask) {
            std::jthread asker([&] {
                while (server.faults().seen("/bench/silent.bin").size() == before)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ask();
            });
            download_verified(http, spec, {}, stop);
        }));
    }
    report("stop_silent_server", silent);

    devserver::ZipEntries entries;
    for (int i = 0; i < 32; ++i)
        entries.emplace_back("mods/member-" + std::to_string(i) + ".jar", noise(4u << 20, 100 + i));
    const fs::path archive = work.path / "pack.zip";
    write_file_atomic(archive, devserver::make_zip(entries));
    std::vector<double> unpack;
    for (int run = 0; run < RUNS; ++run)
        unpack.push_back(stop_to_end_ms([&](std::stop_token stop, const std::function<void()>& ask) {
            unpack_over(archive, work.path / "game", {stop, [&](std::uint64_t done, std::uint64_t) {
                                                          if (done == 2)
                                                              ask();
                                                      }});
        }));
    report("stop_unpack", unpack);

    std::vector<double> processor;
    const fs::path pid_file = work.path / "processor.pid";
    ::setenv("QUILLMAR_FAKE_FORGE_STALL", "60", 1);
    ::setenv("QUILLMAR_FAKE_FORGE_PID_FILE", path_utf8(pid_file).c_str(), 1);
    for (int run = 0; run < RUNS; ++run) {
        fs::remove(pid_file);
        const fs::path game = work.path / ("forge-" + std::to_string(run));
        processor.push_back(stop_to_end_ms([&](std::stop_token stop, const std::function<void()>& ask) {
            std::jthread watcher([&] {
                while (!fs::exists(pid_file) || fs::file_size(pid_file) == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ask();
            });
            gamelib::Library library(http, server.game_endpoints(), gamelib::DEFAULT_PARALLEL_DOWNLOADS,
                                     stop);
            library.install_forge(server.game().forge_install_id, game, QUILLMAR_JAVA, {});
        }));
    }
    report("stop_processor", processor);
    std::cout << "load_average_end: " << load_average() << std::endl;
    std::_Exit(0);
}
