// crash_doctor: the crash doctor on a large game's end, as a 300-mod Forge pack leaves one: a
// crash report of 1 MiB (its mod list, long mixin-annotated frames, a mod's frame that only the
// jars can name), a latest.log and a run log of 64 MiB each (of which the doctor reads the last
// MiB), 300 jars in mods/ with their mods.toml and classes. Prints "name: value" lines, each the
// median of RUNS:
//   doctor_exit_report_ms   game_exit_report as the watch thread makes it: the newest crash
//                           report, Forge's report, latest.log's tail, the rules, the culprit
//   doctor_clean_exit_ms    game_exit_report after a clean end (code 0, no crash report): the
//                           logs are read for a failed mod loading all the same
//   doctor_evidence_ms      collect_crash_evidence alone: the tails read, the records joined, the
//                           jars opened to name the mod
//   doctor_rules_ms         diagnose alone over that evidence, in memory
//   doctor_mod_jars_ms      the 300 jars' mods.toml and packages read
//   doctor_support_bundle_ms  the support bundle of the same end, every text redacted and the
//                           jars hashed
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/zip_writer.h"
#include "launch/doctor/crash_evidence.h"
#include "launch/doctor/exit_diagnosis.h"
#include "launch/doctor/mod_packages.h"
#include "launch/exit_report.h"
#include "launch/support_bundle.h"

namespace fs = std::filesystem;
using namespace quillmar;
using Wall = std::chrono::steady_clock;

namespace {

using quillmar::bench::load_average;
using quillmar::bench::median;
using quillmar::bench::WorkDir;

constexpr int RUNS = 20;
constexpr int MODS = 300;
constexpr std::size_t BIG_LOG_BYTES = 64u << 20;
constexpr std::size_t REPORT_BYTES = 1u << 20;

std::string mod_id(int i) {
    return "benchmod" + std::to_string(i);
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void write_mods(const fs::path& mods) {
    for (int i = 0; i < MODS; ++i) {
        ZipWriter jar;
        jar.add("META-INF/mods.toml", "modLoader=\"javafml\"\n[[mods]]\nmodId=\"" + mod_id(i) +
                                          "\"\ndisplayName=\"Bench Mod " + std::to_string(i) + "\"\n");
        for (int c = 0; c < 40; ++c)
            jar.add("com/example/" + mod_id(i) + "/part" + std::to_string(c % 8) + "/Class" +
                        std::to_string(c) + ".class",
                    std::string(512, 'c'));
        write(mods / (mod_id(i) + "-1.20.1.jar"), jar.finish());
    }
}

std::string crash_report() {
    std::string report =
        "---- Minecraft Crash Report ----\nDescription: Ticking entity\n\n"
        "java.lang.NullPointerException: Ticking entity\n";
    // The crashing mod's frame names a class only its jar holds.
    report += "\tat com.example." + mod_id(MODS / 2) + ".part3.Class3.tick(Class3.java:42)\n";
    const std::string frame =
        "\tat net.minecraft.world.level.Level.m_46653_(Level.java:479) "
        "~[client-1.20.1-20230612.114412-srg.jar%23190!/:?] "
        "{re:mixin,pl:accesstransformer:B,re:classloading,pl:mixin:APP:lithium.mixins.json:world.Tick,pl:"
        "mixin:A}\n";
    for (int i = 0; i < 600; ++i)
        report += frame;
    report += "-- Head --\nThread: Server thread\nSuspected Mods: NONE\nStacktrace:\n";
    report += "\tMod List: \n";
    for (int i = 0; i < MODS; ++i)
        report += "\t\t" + mod_id(i) + "-1.20.1.jar |Bench Mod " + std::to_string(i) + " |" + mod_id(i) +
                  " |1.0 |DONE |Manifest: NOSIGNATURE\n";
    while (report.size() < REPORT_BYTES)
        report += frame;
    return report;
}

std::string big_log() {
    std::string log;
    log.reserve(BIG_LOG_BYTES + 256);
    const std::string lines[] = {
        "[18:20:07] [Render thread/INFO] [minecraft/ChatComponent]: [CHAT] <Steve> who has iron?\n",
        "[18:20:07] [Server thread/WARN] [minecraft/MinecraftServer]: Can't keep up! Is the server "
        "overloaded?\n",
        "[18:20:08] [Worker-Main-3/WARN] [mixin/]: @Mixin target net.minecraft.client.Foo was not found "
        "a.mixins.json\n",
        "[18:20:09] [Render thread/INFO] [minecraft/SoundEngine]: Sound engine started\n",
    };
    for (std::size_t i = 0; log.size() < BIG_LOG_BYTES; ++i)
        log += lines[i % std::size(lines)];
    return log +
           "[18:30:00] [Server thread/ERROR] [minecraft/MinecraftServer]: Encountered an unexpected "
           "exception\n";
}

template <typename Work>
double median_ms(Work work) {
    std::vector<double> times;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Wall::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Wall::now() - start).count());
    }
    return median(times);
}

}  // namespace

int main() {
    quillmar::bench::use_utf8_locale();
    std::cout << "load_average_start: " << load_average() << std::endl;
    const WorkDir work(fs::temp_directory_path() / ("quillmar-bench-doctor-" + std::to_string(::getpid())));
    const fs::path game = work.path / "game";
    write_mods(game / "mods");
    const fs::path report = game / "crash-reports" / "crash-2026-03-01_18.30.00-server.txt";
    write(report, crash_report());
    const std::string log = big_log();
    write(game / "logs" / "latest.log", log);
    const fs::path output = game / "logs" / "game-output-2026-03-01_18-20-00.log";
    write(output, log);

    GameExitReport told;
    std::cout << "doctor_exit_report_ms: " << median_ms([&] { told = game_exit_report(game, 1, output); })
              << std::endl;
    if (told.diagnoses.empty() || told.diagnoses.front().text.find(mod_id(MODS / 2)) == std::string::npos) {
        std::cerr << "crash_doctor: the report did not name the crashing mod: " << told.status << std::endl;
        return 1;
    }
    const std::string verdict = told.status;
    const fs::path reports = game / "crash-reports";
    fs::rename(reports, work.path / "reports-aside");
    std::cout << "doctor_clean_exit_ms: " << median_ms([&] { told = game_exit_report(game, 0, output); })
              << std::endl;
    if (told.tone != Tone::muted) {
        std::cerr << "crash_doctor: a clean end reported as " << told.status << std::endl;
        return 1;
    }
    fs::rename(work.path / "reports-aside", reports);
    const std::vector<std::string> tail = latest_log_tail(game);
    CrashEvidence evidence;
    std::cout << "doctor_evidence_ms: " << median_ms([&] {
        evidence = collect_crash_evidence(game, tail, 1, {.crash_report = report, .game_output = output});
    }) << std::endl;
    std::size_t diagnoses = 0;
    std::cout << "doctor_rules_ms: "
              << median_ms([&] { diagnoses = diagnose(crash_rules(), evidence).size(); }) << std::endl;
    std::size_t jars = 0;
    std::cout << "doctor_mod_jars_ms: " << median_ms([&] {
        jars = InstalledMods::read(game / "mods", true).jars().size();
    }) << std::endl;
    std::cout << "doctor_support_bundle_ms: " << median_ms([&] {
        const SupportBundle bundle = write_support_bundle({.game_dir = game,
                                                           .output_log = output,
                                                           .verdict = verdict,
                                                           .secrets = {.player_name = "Steve"}});
        fs::remove(bundle.path);
    }) << std::endl;
    if (diagnoses == 0 || jars != MODS)
        return 1;
    std::cout << "load_average_end: " << load_average() << std::endl;
}
