#include "launch/doctor/crash_evidence.h"

#include <string>
#include <system_error>
#include <vector>

#include "launch/doctor/log_tail.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

// Oldest first, chat left out.
std::vector<std::string> evidence_of(const std::vector<std::string>& tail) {
    std::vector<std::string> lines;
    for (auto line = tail.rbegin(); line != tail.rend(); ++line)
        if (!is_chat_line(*line))
            lines.push_back(*line);
    return lines;
}

}  // namespace

std::vector<std::string> read_log_tail(const fs::path& path) {
    std::vector<std::string> lines;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return lines;
    std::size_t evidence = 0;
    try {
        visit_lines_backwards(path, [&](const std::string& line) {
            lines.push_back(line);
            if (!is_chat_line(line))
                ++evidence;
            return evidence < CRASH_EVIDENCE_LINES;
        });
    } catch (const fs::filesystem_error&) {
        // What was read before the failure still counts.
    }
    return lines;
}

std::vector<std::string> latest_log_tail(const fs::path& game_dir) {
    return read_log_tail(game_dir / "logs" / "latest.log");
}

CrashEvidence collect_crash_evidence(const std::vector<std::string>& latest_log,
                                     std::optional<std::int64_t> exit_code,
                                     const std::optional<fs::path>& crash_report,
                                     const fs::path& game_output) {
    CrashEvidence evidence;
    evidence.exit_code = exit_code;
    if (crash_report)
        evidence.crash_report = evidence_of(read_log_tail(*crash_report));
    evidence.game_output = evidence_of(read_log_tail(game_output));
    evidence.latest_log = evidence_of(latest_log);
    return evidence;
}

}  // namespace quillmar
