// Install time and download rate of the game-installation library against the stand-in on
// this machine: vanilla 1.20.1 into an empty folder at several download widths, the same
// folder checked again, and vanilla + Forge (with the Forge tools run by the machine's Java).
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "devserver/dev_server.h"
#include "gamelib/library.h"

namespace fs = std::filesystem;
using namespace quillmar;

namespace {

// Owns a temporary folder for one install. The random suffix gives each instance its own path, and
// the destructor removes the whole tree when the scope ends, ignoring errors because a destructor
// must not throw.
struct Folder {
    fs::path path;
    Folder() {
        std::random_device random;
        path = fs::temp_directory_path() / ("quillmar-bench-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Adds up the sizes of regular files at any depth; directories count for nothing. This is what
// lies on disk after an install, not a count of bytes received.
std::uint64_t folder_bytes(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

template <class Work>
double seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fallback covers only a missing argument: text that is not a number goes through atoi and
// gives 0.
int number(char** argv, int i, int argc, int fallback) {
    return i < argc ? std::atoi(argv[i]) : fallback;
}

void measure(const devserver::GameDataOptions& data, bool with_forge) {
    devserver::DevServer server(QUILLMAR_BENCH_STAND_IN_DATA, 0, data);
    HttpSession http(system_clock(), server.ca_file().string());
    const gamelib::ProgressCallbacks quiet;

    std::printf(
        "\nstand-in: %d assets of up to %zu KiB, %.1f MiB served in all, %lld ms before each answer\n",
        data.asset_count, data.asset_max_bytes / 1024,
        static_cast<double>(server.game().total_bytes()) / (1 << 20),
        static_cast<long long>(data.latency.count()));
    std::printf("%-34s %9s %10s %10s\n", "run", "seconds", "MiB", "MiB/s");
    for (int parallel : {1, 2, 4, 8, 16}) {
        gamelib::Library library(http, server.game_endpoints(), parallel);
        // Declared inside the loop so that each width starts from an empty folder and the previous
        // one is gone by then.
        Folder game;
        const double fresh = seconds([&] { library.install_vanilla("1.20.1", game.path, quiet); });
        // Sized after the clock has stopped, so walking the folder adds nothing to the time. 50
        // MiB installed in 2 s prints as 25.0 MiB/s.
        const double mib = static_cast<double>(folder_bytes(game.path)) / (1 << 20);
        std::printf("vanilla, empty folder, %2d at once  %9.3f %10.1f %10.1f\n", parallel, fresh, mib,
                    mib / fresh);
        // The second install into the same folder is timed at the default width only. Its rate is
        // the installed size over the checking time, not a download speed.
        if (parallel == gamelib::DEFAULT_PARALLEL_DOWNLOADS) {
            const double again = seconds([&] { library.install_vanilla("1.20.1", game.path, quiet); });
            std::printf("vanilla, all in place (checks)     %9.3f %10.1f %10.1f\n", again, mib, mib / again);
        }
    }
    if (!with_forge)
        return;
    gamelib::Library library(http, server.game_endpoints());
    Folder game;
    // The time includes running the Forge tools, so the rate in this row is not a pure download
    // rate.
    const double forge = seconds(
        [&] { library.install_forge(server.game().forge_install_id, game.path, QUILLMAR_JAVA, quiet); });
    const double mib = static_cast<double>(folder_bytes(game.path)) / (1 << 20);
    std::printf("vanilla + Forge, empty folder       %9.3f %10.1f %10.1f\n", forge, mib, mib / forge);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    devserver::GameDataOptions data;
    data.asset_count = number(argv, 1, argc, 600);
    // Given in KiB and kept in bytes: the default 128 becomes 131072, which the table's heading
    // divides back to 128.
    data.asset_max_bytes = static_cast<std::size_t>(number(argv, 2, argc, 128)) * 1024;
    measure(data, true);
    // The same files from a server 30 ms away, where downloading several at once pays.
    data.latency = std::chrono::milliseconds(number(argv, 3, argc, 30));
    measure(data, true);
    return 0;
}
