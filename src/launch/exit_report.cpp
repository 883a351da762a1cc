#include "launch/exit_report.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/paths.h"
#include "core/text.h"
#include "core/utf8.h"
#include "launch/doctor/crash_evidence.h"
#include "launch/doctor/exit_diagnosis.h"
#include "launch/doctor/log_tail.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

bool crash_report_name(std::string_view name) {
    constexpr std::string_view prefix = "crash-";
    constexpr std::string_view suffix = ".txt";
    // The length test comes first: it keeps the suffix position from wrapping below zero and stops
    // prefix and suffix from overlapping. "crash-.txt" is the shortest match.
    return name.size() >= prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
           name.substr(name.size() - suffix.size()) == suffix;
}

bool holds_marker(const std::string& line) {
    return std::any_of(LOG_ERROR_MARKERS.begin(), LOG_ERROR_MARKERS.end(),
                       [&](std::string_view marker) { return line.find(marker) != std::string::npos; });
}

GameExitReport failed_exit_report(std::int64_t code, const std::optional<fs::path>& crash_report,
                                  const std::string& hint) {
    std::string message = "Minecraft завершился (код " + exit_code_shown(code) + ").";
    if (crash_report)
        message += " Crash-report: " + path_utf8(crash_report->filename());
    if (!hint.empty())
        message += " " + hint;
    std::string toast = message;
    if (crash_report)
        toast += " · " + path_utf8(*crash_report);
    return {message, Tone::err, toast};
}

std::string hint_of(const std::string& line) {
    std::string hint = line;
    // Drops the log prefix up to the first "]:", so "[12:00:00] [main/ERROR]: Boom" gives "Boom".
    // A line without it is kept whole, up to the length limit.
    if (auto colon = line.find("]:"); colon != std::string::npos)
        hint = trim(std::string_view(line).substr(colon + 2));
    return std::string(utf8_prefix(hint, LOG_HINT_MAX_CHARS));
}

// Chat lines count among the LOG_HINT_LINES looked at, but never tell anything.
std::string log_error_hint(const std::vector<std::string>& latest_log) {
    const std::size_t looked_at = std::min(latest_log.size(), LOG_HINT_LINES);
    for (std::size_t i = 0; i < looked_at; ++i)
        if (!is_chat_line(latest_log[i]) && holds_marker(latest_log[i]))
            return hint_of(latest_log[i]);
    return {};
}

}  // namespace

std::optional<fs::path> newest_crash_report(const fs::path& game_dir, std::chrono::seconds max_age,
                                            fs::file_time_type now) {
    const fs::path folder = game_dir / "crash-reports";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    // The game names its reports by the time they were written: the newest names are the only
    // candidates, however many old reports lie there, and only they are looked at on disk.
    std::vector<fs::path> candidates;
    const auto by_name = [](const fs::path& a, const fs::path& b) { return a.filename() > b.filename(); };
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (!crash_report_name(path_utf8(it->path().filename())))
            continue;
        candidates.push_back(it->path());
        std::push_heap(candidates.begin(), candidates.end(), by_name);
        if (candidates.size() > CRASH_REPORT_CANDIDATES) {
            std::pop_heap(candidates.begin(), candidates.end(), by_name);
            candidates.pop_back();
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [&](const fs::path& a, const fs::path& b) { return by_name(b, a); });
    std::optional<fs::path> newest;
    fs::file_time_type newest_time;
    for (const fs::path& path : candidates) {
        std::error_code time_error;
        const fs::file_time_type modified = fs::last_write_time(path, time_error);
        if (time_error || now - modified > max_age)
            continue;
        if (!newest || modified >= newest_time) {
            newest = path;
            newest_time = modified;
        }
    }
    return newest;
}

std::string latest_log_error_hint(const fs::path& game_dir) {
    return log_error_hint(latest_log_tail(game_dir));
}

GameExitReport game_exit_report(std::optional<std::int64_t> exit_code,
                                const std::optional<fs::path>& crash_report, const std::string& hint) {
    const std::int64_t code = exit_code.value_or(0);
    if (code == 0 && !crash_report && hint.empty())
        return {std::string(GAME_CLOSED_READY), Tone::muted, std::nullopt};
    return failed_exit_report(code, crash_report, hint);
}

GameExitReport game_exit_report(const fs::path& game_dir, std::optional<std::int64_t> exit_code,
                                const fs::path& output_log) {
    std::optional<fs::path> crash_report;
    std::optional<fs::path> fml_report;
    std::vector<std::string> latest_log;  // read once, for the hint and the doctor
    try {
        crash_report = newest_crash_report(game_dir);
        fml_report = run_fml_report(game_dir, output_log);
        latest_log = latest_log_tail(game_dir);
    } catch (const std::exception&) {
        // Out of memory or a path that can't be told: the exit code alone still says something.
    }
    const std::string hint = log_error_hint(latest_log);
    // Forge's report of a failed loading may be older than a crash report's few minutes.
    const std::optional<fs::path> shown_report = crash_report ? crash_report : fml_report;
    GameExitReport report = game_exit_report(exit_code, shown_report, hint);
    report.output_log = output_log;
    std::vector<Diagnosis> diagnoses;
    try {
        diagnoses = diagnose_exit(game_dir, latest_log, exit_code, crash_report, fml_report, output_log);
    } catch (const std::exception&) {
        // The report without a diagnosis is still the report.
    }
    if (report.tone != Tone::err) {
        // Forge's error screen quits cleanly: a mod loading that failed still ended the game.
        std::erase_if(diagnoses, [](const Diagnosis& diagnosis) { return !diagnosis.loading_failure; });
        if (diagnoses.empty())
            return report;
        report = failed_exit_report(exit_code.value_or(0), shown_report, hint);
        report.output_log = output_log;
    }
    report.diagnoses = std::move(diagnoses);
    return report;
}

}  // namespace quillmar
