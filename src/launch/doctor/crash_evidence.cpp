#include "launch/doctor/crash_evidence.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "launch/doctor/log_tail.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> tail_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return lines;
    try {
        visit_lines_backwards(path, [&](const std::string& line) {
            if (!is_chat_line(line))
                lines.push_back(line);
            return lines.size() < CRASH_EVIDENCE_LINES;
        });
    } catch (const fs::filesystem_error&) {
        // What was read before the failure still counts.
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

}  // namespace

CrashEvidence collect_crash_evidence(const fs::path& game_dir, std::optional<std::int64_t> exit_code,
                                     const std::optional<fs::path>& crash_report,
                                     const fs::path& game_output) {
    CrashEvidence evidence;
    evidence.exit_code = exit_code;
    if (crash_report)
        evidence.crash_report = tail_lines(*crash_report);
    evidence.game_output = tail_lines(game_output);
    evidence.latest_log = tail_lines(game_dir / "logs" / "latest.log");
    return evidence;
}

}  // namespace quillmar
