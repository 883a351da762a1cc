// pack_curve: how the pack synchronisation's cost grows with the pack. For packs shaped like a
// community's Forge pack (300 jars of 0.1 to 30 MB, the rest small configs and resources) of
// 1,000, 10,000 and 50,000 files (or the counts given as arguments), each on loopback through
// the stand-in against plain tools of the same size:
//   curve_N_first_sync_vs_curl   ensure_pack into an empty folder vs curl + sha256sum -c
//   curve_N_nochange_vs_stat     an unchanged pack confirmed vs a stat() loop over its files
//   curve_N_rehash_vs_hash_loop  a sync without its record (every file hashed) vs a loop hashing
//                                every file (and, for reference, _vs_sha256sum: vs sha256sum -c)
// The plain tools work as many at a time as the launcher's downloads (PACK_DOWNLOAD_WORKERS), so
// that a ratio compares the work per file and per byte, not the number of cores used.
//   curve_N_peak_rss_mib         the process's peak resident memory during the first sync (the
//                                stand-in runs in a process of its own; this one holds the pack's
//                                list for the baselines besides the launcher's work)
//   curve_N_record_kib           the size of the pack record
// and, for each ratio, curve_..._growth: its value at the largest size over the smallest.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/hashing.h"
#include "core/json_file.h"
#include "core/parallel.h"
#include "devserver/dev_server.h"
#include "devserver/disk_pack.h"
#include "provision/pack/pack_sync.h"

namespace fs = std::filesystem;
using namespace quillmar;
using quillmar::bench::median_seconds;
using quillmar::bench::print;
using quillmar::bench::run;
using quillmar::bench::seconds_of;
using quillmar::bench::write_lines;

namespace {

// The high-water mark of resident memory, and its reset (Linux 4.0 on): a peak of one phase.
double peak_rss_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kib = 0;
            fields >> kib;
            return kib / 1024;
        }
    return 0;
}
void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Ratios {
    double first_sync = 0;
    double nochange = 0;
    double rehash = 0;
};

// The stand-in in a process of its own, forked with the pack's list, so that the peak memory
// measured is the launcher's and not that of a server keeping every request it answered.
class StandInProcess {
  public:
    explicit StandInProcess(const devserver::DiskPack& pack) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0)
            throw std::runtime_error("no pipe for the stand-in");
        _pid = ::fork();
        if (_pid < 0)
            throw std::runtime_error("no process for the stand-in");
        if (_pid == 0) {
            ::close(pipe_ends[0]);
            try {
                devserver::DevServer server(QUILLMAR_STAND_IN_DATA, devserver::DevServerOptions{0, &pack});
                const std::string where = server.base_url() + "\n" + server.ca_file().string() + "\n";
                if (::write(pipe_ends[1], where.data(), where.size()) == static_cast<ssize_t>(where.size()))
                    for (;;)
                        ::pause();  // until the bench ends it
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(pipe_ends[1]);
        std::string answer;
        char buffer[512];
        for (ssize_t got; std::count(answer.begin(), answer.end(), '\n') < 2 &&
                          (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
            answer.append(buffer, static_cast<size_t>(got));
        ::close(pipe_ends[0]);
        std::istringstream lines(answer);
        std::getline(lines, _base_url);
        std::getline(lines, _ca_file);
        if (_ca_file.empty()) {
            stop();
            throw std::runtime_error("the stand-in did not start");
        }
    }
    ~StandInProcess() { stop(); }
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    const std::string& base_url() const { return _base_url; }
    std::string url(const std::string& path) const { return _base_url + path; }
    const std::string& ca_file() const { return _ca_file; }

  private:
    void stop() {
        if (_pid <= 0)
            return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    pid_t _pid = -1;
    std::string _base_url;
    std::string _ca_file;
};

Ratios measure(int count, const fs::path& work) {
    const std::string name = "curve_" + std::to_string(count) + "_";
    devserver::DiskPack pack;
    print(name + "generate_s",
          seconds_of([&] { pack = devserver::write_real_shaped_pack(work / "source", count); }));
    std::uint64_t bytes = 0;
    for (const auto& file : pack.files)
        bytes += file.size;
    print(name + "pack_mib", static_cast<double>(bytes) / (1 << 20));

    const StandInProcess server(pack);
    HttpSession http(system_clock(), server.ca_file());
    PackMetaCache cache(system_clock());
    SilentSink sink;
    const PackSyncSetup setup{http,  server.base_url(), work / "game", work / "updates",
                              cache, system_clock(),    sink};
    // One list a worker, dealt in turn: the jars, largest last, spread evenly.
    std::vector<std::vector<std::string>> shards(PACK_DOWNLOAD_WORKERS);
    for (std::size_t i = 0; i < pack.files.size(); ++i)
        shards[i % shards.size()].push_back(pack.files[i].sha256 + "  " + pack.files[i].path);
    // A shell list run in the folder checked; fails when any of its checks does.
    std::string check = "{ pids=; ";
    for (std::size_t i = 0; i < shards.size(); ++i) {
        const fs::path list = work / ("sha256-" + std::to_string(i) + ".list");
        write_lines(list, shards[i]);
        check += "sha256sum --quiet --check '" + list.string() + "' & pids=\"$pids $!\"; ";
    }
    check += "for pid in $pids; do wait $pid || exit 1; done; }";

    Ratios ratios;
    ::sync();
    reset_peak_rss();
    const double first = seconds_of([&] { ensure_pack(setup); });
    print(name + "peak_rss_mib", peak_rss_mib());
    print(name + "record_kib",
          static_cast<double>(fs::file_size(setup.game_dir / ".quillmar_pack.json")) / 1024);

    std::vector<std::string> config;
    for (const auto& file : pack.files) {
        config.push_back("url = \"" + server.url("/downloads/files/" + file.path) + "\"");
        config.push_back("output = \"" + (work / "curl" / file.path).string() + "\"");
    }
    write_lines(work / "curl.config", config);
    ::sync();
    const double curl = seconds_of([&] {
        run("curl --silent --show-error --no-progress-meter --fail --create-dirs --parallel --parallel-max " +
            std::to_string(PACK_DOWNLOAD_WORKERS) +
            " "
            "--cacert '" +
            server.ca_file() + "' --config '" + (work / "curl.config").string() + "'");
        run("cd '" + (work / "curl").string() + "' && " + check);
    });
    fs::remove_all(work / "curl");
    print(name + "first_sync_launcher_s", first);
    print(name + "first_sync_curl_s", curl);
    ratios.first_sync = first / curl;
    print(name + "first_sync_vs_curl", ratios.first_sync);

    // Fewer rounds where one takes long; the median still stands.
    const int rounds = count >= 20000 ? 5 : 15;
    ensure_pack(setup);
    std::vector<std::string> paths;
    for (const auto& file : pack.files)
        paths.push_back((setup.game_dir / file.path).string());
    const auto nochange = bench::paired_medians(
        rounds, [&] { ensure_pack(setup); },
        [&] {
            struct stat status {};
            for (const auto& path : paths)
                if (::stat(path.c_str(), &status) != 0)
                    throw std::runtime_error("missing " + path);
        });
    print(name + "nochange_launcher_ms", nochange.work * 1000);
    print(name + "nochange_stat_ms", nochange.baseline * 1000);
    ratios.nochange = nochange.ratio;
    print(name + "nochange_vs_stat", ratios.nochange);

    // Against hashing every file with the same SHA-256 as many at a time: sha256sum's own hash
    // is several times slower a byte, so at the same bytes its ratio shrinks as files multiply.
    const auto rehash = bench::paired_medians(
        std::max(3, rounds / 3),
        [&] {
            fs::remove(setup.game_dir / ".quillmar_pack.json");
            ensure_pack(setup);
        },
        [&] {
            run_all_or_throw(paths.size(), PACK_DOWNLOAD_WORKERS, [&](std::size_t i, const std::stop_token&) {
                if (sha256_file(fs::path(paths[i])) != pack.files[i].sha256)
                    throw std::runtime_error("changed " + paths[i]);
            });
        });
    const double sha256sum = seconds_of([&] { run("cd '" + setup.game_dir.string() + "' && " + check); });
    print(name + "rehash_launcher_s", rehash.work);
    print(name + "rehash_hash_loop_s", rehash.baseline);
    print(name + "rehash_sha256sum_s", sha256sum);
    ratios.rehash = rehash.ratio;
    print(name + "rehash_vs_hash_loop", ratios.rehash);
    print(name + "rehash_vs_sha256sum", rehash.work / sha256sum);
    return ratios;
}

}  // namespace

int main(int argc, char** argv) {
    bench::use_utf8_locale();
    const std::vector<int> counts = bench::counts_from(argc, argv, {1000, 10000, 50000});
    try {
        std::cout << "load_average_start: " << bench::load_average() << std::endl;
        std::vector<Ratios> curve;
        for (const int count : counts) {
            bench::WorkDir work(fs::temp_directory_path() / ("quillmar-curve-" + std::to_string(::getpid()) +
                                                             "-" + std::to_string(count)));
            curve.push_back(measure(count, work.path));
        }
        if (curve.size() > 1) {
            print("curve_first_sync_growth", curve.back().first_sync / curve.front().first_sync);
            print("curve_nochange_growth", curve.back().nochange / curve.front().nochange);
            print("curve_rehash_growth", curve.back().rehash / curve.front().rehash);
        }
        std::cout << "load_average_end: " << bench::load_average() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "pack_curve: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
