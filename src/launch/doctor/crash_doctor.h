#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/doctor/line_pattern.h"

namespace quillmar {

// Where a rule looks for its evidence after the game's end.
enum class EvidenceSource { crash_report, game_output, latest_log };

// What the exit report offers to do about a cause.
enum class DoctorAction { memory_settings, gpu_settings, repair, game_folder };

// The rules' word for the action ("memory_settings"), and its button's text.
std::string_view doctor_action_name(DoctorAction action);
std::string_view doctor_action_label(DoctorAction action);

// One known cause of a game's end: the lines or exit codes that give it away, and what the
// player is told. The explanation names captures as "{name}".
struct CrashRule {
    std::string id;
    std::vector<EvidenceSource> look_in;
    std::vector<LinePattern> patterns;
    std::vector<std::string> except;      // a line holding any of these proves nothing
    std::vector<std::string> exit_codes;  // as exit_code_text writes them, compared whole
    std::string covered_by;               // left out when that rule has matched too
    std::string explain;
    std::optional<DoctorAction> action;
};

// The rules of the program's resources, read once. Throws std::invalid_argument when the table
// is malformed (a test proves the shipped one is not).
const std::vector<CrashRule>& crash_rules();
std::vector<CrashRule> parse_crash_rules(std::string_view json);

// "signal 9" for a process a signal ended (a negative code), "0xC0000005" for the codes past a
// byte that Windows reports, else the number.
std::string exit_code_text(std::int64_t code);

// What the game left behind, newest line last, chat left out.
struct CrashEvidence {
    std::optional<std::int64_t> exit_code;
    std::vector<std::string> crash_report;
    std::vector<std::string> game_output;
    std::vector<std::string> latest_log;
};

struct Diagnosis {
    std::string rule;
    std::string text;
    std::optional<DoctorAction> action;
};

inline constexpr std::size_t DIAGNOSES_PER_RULE = 3;
inline constexpr std::size_t DIAGNOSES_MAX = 6;

// Every rule that matches, in the table's order; a rule that matched with other captures
// (another mod) is told again, up to DIAGNOSES_PER_RULE times.
std::vector<Diagnosis> diagnose(const std::vector<CrashRule>& rules, const CrashEvidence& evidence);

}  // namespace quillmar
