// pack_sync: the pack synchronisation against plain tools, on loopback through the stand-in.
// Prints "name: value" lines; each ratio is the launcher's time over the baseline's in this
// same run (lower is better):
//   nochange_vs_stat           an unchanged pack confirmed, metadata cached, vs stat() of its files
//   first_sync_vs_curl         a first sync vs curl fetching the same files 4 at a time + sha256sum -c
//   first_sync_vs_curl_nohash  the same vs curl alone: what checking the files costs on top
//   ..._latency_30ms           both again with the stand-in waiting 30 ms before each file
//   hash_vs_sha256sum          a sync that must hash every file vs sha256sum -c over them
// With the argument "nochange" it runs the first sync and the no-change check only.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/json_file.h"
#include "devserver/dev_server.h"
#include "devserver/disk_pack.h"
#include "provision/pack/pack_check.h"
#include "provision/pack/pack_cleanup.h"
#include "provision/pack/pack_list.h"
#include "provision/pack/pack_record.h"
#include "provision/pack/pack_sync.h"

namespace fs = std::filesystem;
using namespace quillmar;

namespace {

using quillmar::bench::load_average;
using quillmar::bench::median_cpu_seconds;
using quillmar::bench::median_seconds;
using quillmar::bench::print;
using quillmar::bench::run;
using quillmar::bench::seconds_of;
using quillmar::bench::WorkDir;
using quillmar::bench::write_lines;

constexpr int FILE_COUNT = 1000;
constexpr std::uint64_t PACK_BYTES = 1ull << 30;
constexpr int NOCHANGE_RUNS = 30;
constexpr int HASH_RUNS = 3;
constexpr std::chrono::milliseconds DISTANT_LATENCY{30};

struct Bench {
    const devserver::DiskPack& pack;
    devserver::DevServer& server;
    PackSyncSetup& setup;
    fs::path work;

    // `sha256sum -c` input for the files under `dir`.
    fs::path checksum_list() const {
        std::vector<std::string> lines;
        for (const auto& file : pack.files)
            lines.push_back(file.sha256 + "  " + file.path);
        const fs::path list = work / "sha256.list";
        write_lines(list, lines);
        return list;
    }

    // `suffix` names the figures of a variant ("_latency_30ms").
    void first_sync(const std::string& suffix = "") {
        fs::remove_all(setup.game_dir);
        ::sync();
        const double launcher = seconds_of([&] { ensure_pack(setup); });
        if (!read_json_object(setup.game_dir / ".quillmar_pack.json"))
            throw std::runtime_error("the first sync wrote no record");

        const fs::path out = work / "curl";
        std::vector<std::string> config;
        for (const auto& file : pack.files) {
            config.push_back("url = \"" + server.url("/downloads/files/" + file.path) + "\"");
            config.push_back("output = \"" + (out / file.path).string() + "\"");
        }
        write_lines(work / "curl.config", config);
        const fs::path list = checksum_list();
        ::sync();
        const double fetch = seconds_of([&] {
            run("curl --silent --show-error --no-progress-meter --fail --create-dirs --parallel "
                "--parallel-max 4 --cacert '" +
                server.ca_file().string() + "' --config '" + (work / "curl.config").string() + "'");
        });
        const double check = seconds_of(
            [&] { run("cd '" + out.string() + "' && sha256sum --quiet --check '" + list.string() + "'"); });
        fs::remove_all(out);
        print("first_sync_launcher_s" + suffix, launcher);
        print("first_sync_curl_s" + suffix, fetch + check);
        print("first_sync_curl_nohash_s" + suffix, fetch);
        print("first_sync_vs_curl" + suffix, launcher / (fetch + check));
        print("first_sync_vs_curl_nohash" + suffix, launcher / fetch);
    }

    void no_change() {
        const auto meta =
            fetch_pack_meta(setup.http, setup.api_base, setup.meta_cache);  // cached from here on
        ensure_pack(setup);
        const double launcher = median_seconds(NOCHANGE_RUNS, [&] { ensure_pack(setup); });
        std::vector<std::string> paths;
        for (const auto& file : pack.files)
            paths.push_back((setup.game_dir / file.path).string());
        const auto stat_all = [&] {
            struct stat status {};
            for (const auto& path : paths)
                if (::stat(path.c_str(), &status) != 0)
                    throw std::runtime_error("missing " + path);
        };
        const double baseline = median_seconds(NOCHANGE_RUNS, stat_all);
        const double launcher_cpu = median_cpu_seconds(NOCHANGE_RUNS, [&] { ensure_pack(setup); });
        const double baseline_cpu = median_cpu_seconds(NOCHANGE_RUNS, stat_all);
        // Where the time goes: the parts of the check one by one.
        const double record = median_seconds(NOCHANGE_RUNS, [&] { PackRecord::load(setup.game_dir); });
        const PackRecord loaded = PackRecord::load(setup.game_dir);
        const double files = median_seconds(NOCHANGE_RUNS, [&] {
            const auto listed = read_pack_list(*meta, ConfinedRoot(setup.game_dir), setup.api_base,
                                               PACK_DOWNLOAD_WORKERS, Addresses::later);
            const auto unchanged = check_unchanged_files(listed, loaded, PACK_DOWNLOAD_WORKERS);
            if (!unchanged || !unchanged->record_current)
                throw std::runtime_error("the unchanged pack did not pass as unchanged");
        });
        const double cleanup =
            median_seconds(NOCHANGE_RUNS, [&] { cleanup_pack_leftovers(setup.game_dir, meta->files); });
        print("nochange_launcher_ms", launcher * 1000);
        print("nochange_record_read_ms", record * 1000);
        print("nochange_file_checks_ms", files * 1000);
        print("nochange_cleanup_ms", cleanup * 1000);
        print("nochange_rest_ms", (launcher - record - files - cleanup) * 1000);
        print("nochange_stat_ms", baseline * 1000);
        print("nochange_vs_stat", launcher / baseline);
        print("nochange_launcher_cpu_ms", launcher_cpu * 1000);
        print("nochange_stat_cpu_ms", baseline_cpu * 1000);
        print("nochange_vs_stat_cpu", launcher_cpu / baseline_cpu);
    }

    void hash_everything() {
        // Without its record the launcher can trust no fingerprint and hashes every file.
        const fs::path record = setup.game_dir / ".quillmar_pack.json";
        fetch_pack_meta(setup.http, setup.api_base, setup.meta_cache);
        const double launcher = median_seconds(HASH_RUNS, [&] {
            fs::remove(record);
            ensure_pack(setup);
        });
        const fs::path list = checksum_list();
        const double baseline = median_seconds(HASH_RUNS, [&] {
            run("cd '" + setup.game_dir.string() + "' && sha256sum --quiet --check '" + list.string() + "'");
        });
        print("hash_launcher_s", launcher);
        print("hash_sha256sum_s", baseline);
        print("hash_vs_sha256sum", launcher / baseline);
    }
};

// A stand-in serving `pack` and a launcher set up against it, each round with its own cache.
void with_stand_in(const devserver::DiskPack& pack, const fs::path& work,
                   const std::function<void(Bench&)>& rounds) {
    devserver::DevServer server(QUILLMAR_STAND_IN_DATA, devserver::DevServerOptions{0, &pack});
    HttpSession http(system_clock(), server.ca_file().string());
    PackMetaCache cache(system_clock());
    SilentSink sink;
    PackSyncSetup setup{http,  server.base_url(), work / "game", work / "updates",
                        cache, system_clock(),    sink};
    Bench bench{pack, server, setup, work};
    rounds(bench);
}

}  // namespace

int main(int argc, char** argv) {
    const bool nochange_only = argc > 1 && std::strcmp(argv[1], "nochange") == 0;
    bench::use_utf8_locale();
    try {
        std::cout << "load_average_start: " << load_average() << std::endl;
        WorkDir work(fs::temp_directory_path() / ("quillmar-bench-" + std::to_string(::getpid())));
        devserver::DiskPack pack;
        print("generate_s", seconds_of([&] {
                  pack = devserver::write_sparse_pack(work.path / "source", FILE_COUNT, PACK_BYTES);
              }));
        print("files", FILE_COUNT);
        print("pack_mib", static_cast<double>(PACK_BYTES) / (1 << 20));

        with_stand_in(pack, work.path, [nochange_only](Bench& bench) {
            bench.first_sync();
            bench.no_change();
            if (!nochange_only)
                bench.hash_everything();
        });
        if (!nochange_only) {
            // A distant server: the waits, not the machine, set the pace.
            pack.latency = DISTANT_LATENCY;
            with_stand_in(pack, work.path, [](Bench& bench) {
                bench.first_sync("_latency_" + std::to_string(DISTANT_LATENCY.count()) + "ms");
            });
        }
        std::cout << "load_average_end: " << load_average() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "pack_sync: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
