#include "launch/doctor/exit_diagnosis.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/file_links.h"
#include "core/paths.h"
#include "launch/doctor/crash_evidence.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t STAMP_DIGITS = 14;  // year to second

// The digits of the time a file name tells, when it tells a whole one.
std::optional<std::string> stamp_of(const std::string& name) {
    std::string digits;
    for (const char c : name)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.size() < STAMP_DIGITS)
        return std::nullopt;
    return digits.substr(0, STAMP_DIGITS);
}

bool fml_report_name(const std::string& name) {
    return name.starts_with("crash-") && name.ends_with(FML_REPORT_SUFFIX);
}

}  // namespace

std::optional<fs::path> run_fml_report(const fs::path& game_dir, const fs::path& output_log,
                                       std::chrono::seconds max_age, fs::file_time_type now) {
    const fs::path folder = game_dir / "crash-reports";
    std::error_code ec;
    if (is_link(folder) || !fs::is_directory(folder, ec))
        return std::nullopt;
    const std::optional<std::string> since =
        output_log.empty() ? std::nullopt : stamp_of(path_utf8(output_log.filename()));
    std::optional<fs::path> newest;
    std::string newest_stamp;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = path_utf8(it->path().filename());
        const std::optional<std::string> stamp = stamp_of(name);
        if (!fml_report_name(name) || !stamp || is_link(*it))
            continue;
        if (since) {
            if (*stamp < *since)
                continue;
        } else {
            std::error_code time_error;
            const fs::file_time_type modified = fs::last_write_time(it->path(), time_error);
            if (time_error || now - modified > max_age)
                continue;
        }
        if (!newest || *stamp > newest_stamp) {
            newest = it->path();
            newest_stamp = *stamp;
        }
    }
    return newest;
}

std::vector<Diagnosis> diagnose_exit(const fs::path& game_dir, const std::vector<std::string>& latest_log,
                                     std::optional<std::int64_t> exit_code,
                                     const std::optional<fs::path>& crash_report,
                                     const std::optional<fs::path>& fml_report, const fs::path& output_log) {
    EvidenceFiles files{.crash_report = crash_report, .fml_report = fml_report, .game_output = output_log};
    if (crash_report && fml_report_name(path_utf8(crash_report->filename()))) {
        if (!files.fml_report)
            files.fml_report = crash_report;
        files.crash_report.reset();
    }
    if (files.crash_report && files.fml_report && *files.crash_report == *files.fml_report)
        files.crash_report.reset();
    return diagnose(crash_rules(), collect_crash_evidence(game_dir, latest_log, exit_code, files));
}

}  // namespace quillmar
