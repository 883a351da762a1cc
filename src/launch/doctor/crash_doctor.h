#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/doctor/line_pattern.h"

namespace quillmar {

// Where a rule looks for its evidence after the game's end: the crash report, Forge's report of
// a failed mod loading (crash-…-fml.txt), the run's own output and logs/latest.log.
enum class EvidenceSource { crash_report, fml_report, game_output, latest_log };

// What the exit report offers to do about a cause.
enum class DoctorAction { memory_settings, gpu_settings, repair, game_folder };

// The rules' word for the action ("memory_settings"), and its button's text.
std::string_view doctor_action_name(DoctorAction action);
std::string_view doctor_action_label(DoctorAction action);

// One known cause of a game's end: the lines or exit codes that give it away, and what the
// player is told. The explanations name captures as "{name}"; the first one whose captures a
// finding has is told, and of a rule's findings only those told with its most telling
// explanation are kept.
struct CrashRule {
    std::string id;
    std::vector<EvidenceSource> look_in;
    std::vector<LinePattern> patterns;
    // A line that holds any of these proves nothing.
    std::vector<std::string> except;
    // Nor does a log event (a line with its level and the lines that continue it, such as a
    // stack trace) that holds any of these.
    std::vector<std::string> except_event;
    // The log levels whose events count ("ERROR", "FATAL"); empty: all. Lines without a level
    // (crash reports, the JVM's own output) always count.
    std::vector<std::string> levels;
    std::vector<std::string> exit_codes;  // as exit_code_text writes them, compared whole
    std::vector<std::string> covered_by;  // left out when one of these rules has matched too
    std::vector<std::string> explain;
    std::optional<DoctorAction> action;
    // Told only when no other kind of rule matched: what is left to say about a crash.
    bool fallback = false;
    // The game can't have got past loading its mods: told even after a clean exit, since
    // Forge's error screen quits normally.
    bool loading_failure = false;
    // The mod the crash report blames is the capture "{mod}", and its file decides the action.
    bool names_culprit = false;
};

// The rules of the program's resources, read once. Throws std::invalid_argument when the table
// is malformed (a test proves the shipped one is not).
const std::vector<CrashRule>& crash_rules();
std::vector<CrashRule> parse_crash_rules(std::string_view json);

// The exit status as Windows reports it, read as the signed 32-bit value it is: "-1" for
// 4294967295, but "0xC0000005" for a status code of the system; "signal 9" for a process a
// signal ended (a negative code, as the POSIX platform reports it), else the number.
std::string exit_code_text(std::int64_t code);
// The same for the player's eyes: a signal's number as the negative code it is.
std::string exit_code_shown(std::int64_t code);

// The mod a crash report blames, as far as it could be told.
struct Culprit {
    std::string mod_id;
    std::string name{};  // its display name, or the id
    std::string file{};  // the jar in mods/, or empty when unknown
    // Whether the pack lists that jar; nothing when that couldn't be told.
    std::optional<bool> in_pack{};
};

// "Name (id)", or the id alone.
std::string culprit_shown(const Culprit& culprit);

// What the game left behind, newest line last, chat left out.
struct CrashEvidence {
    std::optional<std::int64_t> exit_code;
    std::vector<std::string> crash_report;
    std::vector<std::string> fml_report;
    std::vector<std::string> game_output;
    std::vector<std::string> latest_log;
    std::optional<Culprit> culprit;
};

struct Diagnosis {
    std::string rule;
    std::string text;
    std::optional<DoctorAction> action;
    bool loading_failure = false;
};

inline constexpr std::size_t DIAGNOSES_PER_RULE = 3;
inline constexpr std::size_t DIAGNOSES_MAX = 6;

// Every rule that matches, in the table's order; a rule that matched with other captures
// (another mod) is told again, up to DIAGNOSES_PER_RULE times.
std::vector<Diagnosis> diagnose(const std::vector<CrashRule>& rules, const CrashEvidence& evidence);

}  // namespace quillmar
