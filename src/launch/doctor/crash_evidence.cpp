#include "launch/doctor/crash_evidence.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_links.h"
#include "core/text.h"
#include "core/utf8.h"
#include "launch/doctor/crash_culprit.h"
#include "launch/doctor/log_tail.h"
#include "provision/pack/pack_record.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t RECORD_LINES_MAX = 8;
constexpr std::string_view FAILURE = "Failure message:";
constexpr std::string_view EXCEPTION = "Exception message:";
// The fields of a failed mod's record in Forge's report, and what ends one.
constexpr std::string_view RECORD_BREAKS[] = {
    "Mod Version:",     "Mod Issue URL:", "Exception message:", "Mod File:", "Stacktrace:", "--",
    "Failure message:", "Details:"};

bool breaks_record(const std::string& line) {
    return std::any_of(std::begin(RECORD_BREAKS), std::end(RECORD_BREAKS),
                       [&](std::string_view field) { return line.starts_with(field); });
}

// Oldest first, chat and the launcher's own line left out.
std::vector<std::string> evidence_of(const std::vector<std::string>& tail) {
    std::vector<std::string> lines;
    for (auto line = tail.rbegin(); line != tail.rend(); ++line)
        if (!is_chat_line(*line) && !line->starts_with(LAUNCH_LINE_PREFIX))
            lines.push_back(*line);
    return lines;
}

std::string capped(std::string line) {
    if (line.size() > LOG_LINE_MAX_BYTES)
        line.resize(LOG_LINE_MAX_BYTES);
    return line;
}

std::optional<bool> listed_by_pack(const fs::path& game_dir, const std::string& file) {
    if (file.empty())
        return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(game_dir / PACK_RECORD_NAME, ec))
        return std::nullopt;
    const PackRecord record = PackRecord::load(game_dir);
    if (record.files().size() == 0)
        return std::nullopt;
    return record.fingerprint("mods/" + file) != nullptr;
}

}  // namespace

std::vector<std::string> read_log_tail(const fs::path& path) {
    std::vector<std::string> lines;
    std::error_code ec;
    if (path.empty() || is_link(path) || !fs::is_regular_file(path, ec))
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

std::vector<std::string> read_report_head(const fs::path& path) {
    std::vector<std::string> lines;
    std::error_code ec;
    if (path.empty() || is_link(path) || !fs::is_regular_file(path, ec))
        return lines;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(LOG_TAIL_MAX_BYTES, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    const bool cut = static_cast<std::size_t>(in.gcount()) == LOG_TAIL_MAX_BYTES;
    for (std::size_t at = 0; at < bytes.size() && lines.size() < CRASH_EVIDENCE_LINES;) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        if (end == bytes.size() && cut)
            break;  // a line the window cut off
        const std::string_view raw =
            std::string_view(bytes).substr(at, std::min(end - at, LOG_LINE_MAX_BYTES));
        std::string line = trim(strip_format_characters(replace_invalid_utf8(raw)));
        if (!line.empty() && !is_chat_line(line))
            lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> latest_log_tail(const fs::path& game_dir) {
    return read_log_tail(game_dir / "logs" / "latest.log");
}

std::vector<std::string> joined_evidence_lines(std::vector<std::string> lines) {
    std::vector<std::string> joined;
    joined.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = std::move(lines[i]);
        if (line.starts_with(FAILURE)) {
            std::size_t next = i + 1;
            for (; next < lines.size() && next - i <= RECORD_LINES_MAX && !breaks_record(lines[next]); ++next)
                line += " " + lines[next];
            for (std::size_t look = next; look < lines.size() && look - i <= RECORD_LINES_MAX; ++look) {
                if (lines[look].starts_with(EXCEPTION)) {
                    line += " " + lines[look];
                    break;
                }
                if (lines[look].starts_with(FAILURE) || lines[look].starts_with("--"))
                    break;
            }
            joined.push_back(capped(std::move(line)));
            i = next - 1;
            continue;
        }
        // The error screen and the log write the cause on the line after the mod's name.
        if (line.ends_with("has failed to load correctly") && i + 1 < lines.size() &&
            !log_level(lines[i + 1]) && !breaks_record(lines[i + 1])) {
            joined.push_back(capped(line + " " + lines[i + 1]));
            ++i;
            continue;
        }
        joined.push_back(std::move(line));
    }
    return joined;
}

CrashEvidence collect_crash_evidence(const fs::path& game_dir, const std::vector<std::string>& latest_log,
                                     std::optional<std::int64_t> exit_code, const EvidenceFiles& files) {
    CrashEvidence evidence;
    evidence.exit_code = exit_code;
    if (files.crash_report)
        evidence.crash_report = joined_evidence_lines(read_report_head(*files.crash_report));
    if (files.fml_report)
        evidence.fml_report = joined_evidence_lines(read_report_head(*files.fml_report));
    evidence.game_output = joined_evidence_lines(evidence_of(read_log_tail(files.game_output)));
    evidence.latest_log = joined_evidence_lines(evidence_of(latest_log));
    if (!evidence.crash_report.empty()) {
        // The jars are opened only when the report itself doesn't name the mod and its file.
        std::optional<InstalledMods> installed;
        auto jars = [&]() -> const InstalledMods& {
            if (!installed)
                installed = InstalledMods::read(game_dir / "mods", true);
            return *installed;
        };
        evidence.culprit = crash_culprit(crash_mentions(evidence.crash_report), jars);
        if (evidence.culprit)
            evidence.culprit->in_pack = listed_by_pack(game_dir, evidence.culprit->file);
    }
    return evidence;
}

}  // namespace quillmar
