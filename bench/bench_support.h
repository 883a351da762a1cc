#pragma once

// Small pieces the benchmark programs share.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace quillmar::bench {

// The middle value; for an even count, the mean of the two middle ones.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The machine's 1-, 5- and 15-minute load averages: wall times mean little without them.
inline std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The work folder goes with the benchmark, also when it fails.
struct WorkDir {
    std::filesystem::path path;
    explicit WorkDir(std::filesystem::path where) : path(std::move(where)) {
        std::filesystem::create_directories(path);
    }
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Archive member names are UTF-8: a "C" locale would leave libarchive unable to read them.
inline void use_utf8_locale() {
    const char* locale = std::setlocale(LC_ALL, "");
    if (!locale || std::strcmp(locale, "C") == 0)
        std::setlocale(LC_ALL, "C.UTF-8");
}

// The whole numbers given on the command line, or `fallback` when none is.
inline std::vector<int> counts_from(int argc, char** argv, std::vector<int> fallback) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    return counts.empty() ? fallback : counts;
}

inline double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median_seconds(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(seconds_of(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// `work` against `baseline`, run in turn `runs` times so that a slow moment of the machine
// falls on both: the median of each, and the median of the ratios of the pairs.
struct PairedTimes {
    double work = 0;
    double baseline = 0;
    double ratio = 0;
};
inline PairedTimes paired_medians(int runs, const std::function<void()>& work,
                                  const std::function<void()>& baseline) {
    std::vector<double> works, baselines, ratios;
    for (int i = 0; i < runs; ++i) {
        works.push_back(seconds_of(work));
        baselines.push_back(seconds_of(baseline));
        ratios.push_back(works.back() / baselines.back());
    }
    return {median(works), median(baselines), median(ratios)};
}

// Seconds of this process's CPU time (all its threads: the work may spread over a pool), median
// of `runs`: unlike the wall clock, blind to the other programs sharing the machine (system
// calls count, waiting for a core does not).
inline double median_cpu_seconds(int runs, const std::function<void()>& work) {
    auto cpu_now = [] {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpu_now();
        work();
        times.push_back(cpu_now() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void print(const std::string& name, double value) {
    std::cout << name << ": " << value << std::endl;
}

inline void run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

inline void write_lines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    for (const auto& line : lines)
        out << line << "\n";
}

}  // namespace quillmar::bench
