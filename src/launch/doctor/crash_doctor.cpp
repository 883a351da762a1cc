#include "launch/doctor/crash_doctor.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/json_input.h"
#include "core/utf8.h"
#include "crash_rules.h"
#include "launch/doctor/log_tail.h"

namespace quillmar {

namespace {

constexpr std::size_t CAPTURE_SHOWN_CHARS = 96;
constexpr std::string_view CULPRIT_CAPTURE = "mod";

struct SourceWords {
    EvidenceSource source;
    std::string_view name;
};
constexpr SourceWords SOURCES[] = {
    {EvidenceSource::crash_report, "crash_report"},
    {EvidenceSource::fml_report, "fml_report"},
    {EvidenceSource::game_output, "game_output"},
    {EvidenceSource::latest_log, "latest_log"},
};

EvidenceSource source_named(const std::string& name) {
    for (const SourceWords& words : SOURCES)
        if (words.name == name)
            return words.source;
    throw std::invalid_argument("unknown evidence source: " + name);
}

// Each action once: the rules' word for it and its button's text.
struct ActionWords {
    DoctorAction action;
    std::string_view name;
    std::string_view label;
};
constexpr ActionWords ACTIONS[] = {
    {DoctorAction::memory_settings, "memory_settings", "Настройки памяти"},
    {DoctorAction::gpu_settings, "gpu_settings", "Режим видеокарты"},
    {DoctorAction::repair, "repair", "Проверить файлы"},
    {DoctorAction::game_folder, "game_folder", "Папка игры"},
};

constexpr std::string_view LEVELS[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};

const ActionWords& words_of(DoctorAction action) {
    for (const ActionWords& words : ACTIONS)
        if (words.action == action)
            return words;
    return ACTIONS[0];  // every enumerator stands in the table
}

DoctorAction action_named(const std::string& name) {
    for (const ActionWords& words : ACTIONS)
        if (words.name == name)
            return words.action;
    throw std::invalid_argument("unknown action: " + name);
}

// A member that is a string or a list of strings.
std::vector<std::string> strings_of(const Json& rule, const char* key) {
    std::vector<std::string> values;
    if (!rule.contains(key))
        return values;
    const Json& member = rule.at(key);
    if (member.is_string())
        return {member.get<std::string>()};
    for (const Json& value : member)
        values.push_back(value.get<std::string>());
    return values;
}

bool flag_of(const Json& rule, const char* key) {
    return rule.contains(key) && rule.at(key).get<bool>();
}

std::vector<std::string> placeholders_of(const std::string& id, const std::string& explain) {
    std::vector<std::string> names;
    for (std::size_t at = explain.find('{'); at != std::string::npos; at = explain.find('{', at + 1)) {
        const std::size_t close = explain.find('}', at);
        if (close == std::string::npos)
            throw std::invalid_argument(id + ": unclosed placeholder");
        names.push_back(explain.substr(at + 1, close - at - 1));
    }
    return names;
}

bool all_captured(const std::vector<std::string>& wanted, const std::vector<std::string>& captured) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& name) {
        return std::find(captured.begin(), captured.end(), name) != captured.end();
    });
}

// Every pattern and exit code has an explanation it can fill, and every placeholder is one a
// pattern (or the culprit) can fill.
void check_placeholders(const CrashRule& rule) {
    if (rule.explain.empty())
        throw std::invalid_argument(rule.id + ": nothing to explain");
    std::vector<std::vector<std::string>> wanted;
    for (const std::string& explain : rule.explain)
        wanted.push_back(placeholders_of(rule.id, explain));
    std::vector<std::string> any_capture;
    auto fills_one = [&](std::vector<std::string> captured) {
        if (rule.names_culprit)
            captured.emplace_back(CULPRIT_CAPTURE);
        any_capture.insert(any_capture.end(), captured.begin(), captured.end());
        return std::any_of(wanted.begin(), wanted.end(), [&](const std::vector<std::string>& names) {
            return all_captured(names, captured);
        });
    };
    for (const LinePattern& pattern : rule.patterns)
        if (!fills_one(pattern.capture_names()))
            throw std::invalid_argument(rule.id + ": a pattern no explanation fits");
    if (!rule.exit_codes.empty() &&
        std::none_of(wanted.begin(), wanted.end(), [](const auto& names) { return names.empty(); }))
        throw std::invalid_argument(rule.id + ": an exit code has no captures");
    for (const auto& names : wanted)
        if (!all_captured(names, any_capture))
            throw std::invalid_argument(rule.id + ": a placeholder no pattern captures");
}

// Text from a log is anyone's: no control characters, and short. A capture cut at its byte limit
// may end inside a character.
std::string shown_capture(const std::string& value) {
    std::string clean;
    for (const char c : drop_invalid_utf8(value))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            clean += c;
    const std::string_view cut = utf8_prefix(clean, CAPTURE_SHOWN_CHARS);
    return cut.size() < clean.size() ? std::string(cut) + "…" : clean;
}

std::string filled(const std::string& explain, const LinePattern::Captures& captures) {
    std::string text = explain;
    for (const auto& [name, value] : captures) {
        const std::string placeholder = "{" + name + "}";
        const std::string shown = shown_capture(value);
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + shown.size()))
            text.replace(at, placeholder.size(), shown);
    }
    return text;
}

const std::vector<std::string>& lines_of(const CrashEvidence& evidence, EvidenceSource source) {
    switch (source) {
        case EvidenceSource::crash_report:
            return evidence.crash_report;
        case EvidenceSource::fml_report:
            return evidence.fml_report;
        case EvidenceSource::game_output:
            return evidence.game_output;
        case EvidenceSource::latest_log:
            break;
    }
    return evidence.latest_log;
}

bool holds_any(const std::vector<std::string>& markers, const std::string& line) {
    return std::any_of(markers.begin(), markers.end(),
                       [&](const std::string& marker) { return line.find(marker) != std::string::npos; });
}

struct Finding {
    LinePattern::Captures captures;
    std::size_t explain = 0;  // the explanation it is told with
};

// The most telling explanation the captures fill.
std::optional<std::size_t> explanation_for(const CrashRule& rule, const LinePattern::Captures& captures) {
    std::vector<std::string> names;
    for (const auto& capture : captures)
        names.push_back(capture.first);
    for (std::size_t i = 0; i < rule.explain.size(); ++i)
        if (all_captured(placeholders_of(rule.id, rule.explain[i]), names))
            return i;
    return std::nullopt;
}

using Level = std::string_view;  // empty: no level

// The level of each line of the logs, told once for all the rules.
struct SourceLevels {
    std::vector<Level> game_output;
    std::vector<Level> latest_log;

    explicit SourceLevels(const CrashEvidence& evidence) {
        for (const std::string& line : evidence.game_output)
            game_output.push_back(log_level(line).value_or(""));
        for (const std::string& line : evidence.latest_log)
            latest_log.push_back(log_level(line).value_or(""));
    }
    const std::vector<Level>* of(EvidenceSource source) const {
        if (source == EvidenceSource::game_output)
            return &game_output;
        if (source == EvidenceSource::latest_log)
            return &latest_log;
        return nullptr;
    }
};

// Walks a source's lines as the logger wrote them: a line with a level opens an event, the
// lines without one continue it.
class EventWalk {
  public:
    EventWalk(const CrashRule& rule, const std::vector<Level>* levels) : _rule(rule), _levels(levels) {}

    // Whether the line at `index` counts for the rule.
    bool counts(const std::string& line, std::size_t index) {
        if (holds_any(_rule.except, line))
            return false;
        if (!_levels)
            return !holds_any(_rule.except_event, line);
        if (const Level level = (*_levels)[index]; !level.empty()) {
            _level = level;
            _excepted = false;
        }
        _excepted = _excepted || holds_any(_rule.except_event, line);
        if (_excepted)
            return false;
        return _rule.levels.empty() || _level.empty() ||
               std::find(_rule.levels.begin(), _rule.levels.end(), _level) != _rule.levels.end();
    }

  private:
    const CrashRule& _rule;
    const std::vector<Level>* _levels;
    Level _level;
    bool _excepted = false;
};

// The distinct findings of a rule, in the order the lines came, told with the rule's most
// telling explanation among them.
std::vector<Finding> findings(const CrashRule& rule, const CrashEvidence& evidence,
                              const SourceLevels& levels) {
    std::vector<Finding> found;
    auto note = [&](LinePattern::Captures captures) {
        if (rule.names_culprit && evidence.culprit &&
            std::none_of(captures.begin(), captures.end(),
                         [](const auto& capture) { return capture.first == CULPRIT_CAPTURE; }))
            captures.emplace_back(CULPRIT_CAPTURE, culprit_shown(*evidence.culprit));
        const auto explain = explanation_for(rule, captures);
        if (!explain)
            return;
        if (std::none_of(found.begin(), found.end(),
                         [&](const Finding& finding) { return finding.captures == captures; }))
            found.push_back({std::move(captures), *explain});
    };
    if (evidence.exit_code && std::find(rule.exit_codes.begin(), rule.exit_codes.end(),
                                        exit_code_text(*evidence.exit_code)) != rule.exit_codes.end())
        note({});
    for (const EvidenceSource source : rule.look_in) {
        EventWalk walk(rule, levels.of(source));
        const std::vector<std::string>& lines = lines_of(evidence, source);
        for (std::size_t i = 0; i < lines.size() && found.size() < DIAGNOSES_PER_RULE; ++i) {
            const std::string& line = lines[i];
            if (!walk.counts(line, i))
                continue;
            for (const LinePattern& pattern : rule.patterns)
                if (auto captures = pattern.match(line)) {
                    note(std::move(*captures));
                    break;
                }
        }
    }
    if (found.empty())
        return found;
    const std::size_t best =
        std::min_element(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
            return a.explain < b.explain;
        })->explain;
    std::erase_if(found, [&](const Finding& finding) { return finding.explain != best; });
    return found;
}

std::optional<DoctorAction> action_for(const CrashRule& rule, const CrashEvidence& evidence) {
    // A crash in a mod the pack ships may be a file gone bad; one the player added goes with
    // its file.
    if (rule.names_culprit && evidence.culprit && evidence.culprit->in_pack)
        return *evidence.culprit->in_pack ? DoctorAction::repair : DoctorAction::game_folder;
    return rule.action;
}

CrashRule rule_of(const Json& entry) {
    CrashRule rule;
    rule.id = entry.at("id").get<std::string>();
    for (const std::string& source : strings_of(entry, "look_in"))
        rule.look_in.push_back(source_named(source));
    for (const std::string& pattern : strings_of(entry, "patterns"))
        rule.patterns.emplace_back(pattern);
    rule.except = strings_of(entry, "except");
    rule.except_event = strings_of(entry, "except_event");
    rule.levels = strings_of(entry, "levels");
    for (const std::string& level : rule.levels)
        if (std::find(std::begin(LEVELS), std::end(LEVELS), level) == std::end(LEVELS))
            throw std::invalid_argument(rule.id + ": unknown log level " + level);
    rule.exit_codes = strings_of(entry, "exit_codes");
    rule.covered_by = strings_of(entry, "covered_by");
    rule.explain = strings_of(entry, "explain");
    if (entry.contains("action") && !entry.at("action").is_null())
        rule.action = action_named(entry.at("action").get<std::string>());
    rule.fallback = flag_of(entry, "fallback");
    rule.loading_failure = flag_of(entry, "loading_failure");
    rule.names_culprit = flag_of(entry, "culprit");
    if (rule.patterns.empty() && rule.exit_codes.empty())
        throw std::invalid_argument(rule.id + ": nothing to look for");
    if (rule.patterns.empty() != rule.look_in.empty())
        throw std::invalid_argument(rule.id + ": patterns and look_in go together");
    check_placeholders(rule);
    return rule;
}

}  // namespace

std::string_view doctor_action_name(DoctorAction action) {
    return words_of(action).name;
}

std::string_view doctor_action_label(DoctorAction action) {
    return words_of(action).label;
}

std::vector<CrashRule> parse_crash_rules(std::string_view json) {
    std::vector<CrashRule> rules;
    try {
        const Json table = parse_json_limited(json, OnMalformed::raise);
        std::set<std::string> ids;
        for (const Json& entry : table.at("rules")) {
            CrashRule rule = rule_of(entry);
            if (!ids.insert(rule.id).second)
                throw std::invalid_argument("a second rule " + rule.id);
            rules.push_back(std::move(rule));
        }
        for (const CrashRule& rule : rules)
            for (const std::string& other : rule.covered_by)
                if (!ids.count(other))
                    throw std::invalid_argument(rule.id + ": covered by an unknown rule");
    } catch (const Json::exception& error) {
        throw std::invalid_argument(std::string("malformed crash rules: ") + error.what());
    }
    return rules;
}

const std::vector<CrashRule>& crash_rules() {
    static const std::vector<CrashRule> rules = parse_crash_rules(build::CRASH_RULES_JSON);
    return rules;
}

namespace {

std::string hex32(std::uint64_t value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string hex;
    for (; value != 0; value >>= 4)
        hex.insert(hex.begin(), DIGITS[value & 0xf]);
    return "0x" + std::string(hex.size() < 8 ? 8 - hex.size() : 0, '0') + hex;
}

// A status of the system (NTSTATUS, an exception code): warning or error severity, a facility
// the system's own range, as 0xC0000005 or 0xE06D7363 are. Codes like 0xFFFFFFFF or 0xCFFFFFFF
// are a program's negative exit values.
bool system_status(std::uint32_t code) {
    const std::uint32_t top = code >> 28;
    const std::uint32_t facility = (code >> 16) & 0x0fff;
    return (top == 0x8 || top == 0xC || top == 0xE) && facility < 0x100;
}

}  // namespace

std::string exit_code_text(std::int64_t code) {
    if (code < 0)
        return "signal " + std::to_string(-code);
    if (code > 0xffffffffLL)
        return hex32(static_cast<std::uint64_t>(code));
    const auto status = static_cast<std::uint32_t>(code);
    if (status > 0x7fffffffu)
        return system_status(status) ? hex32(status) : std::to_string(static_cast<std::int32_t>(status));
    return std::to_string(code);
}

std::string exit_code_shown(std::int64_t code) {
    return code < 0 ? std::to_string(code) : exit_code_text(code);
}

std::string culprit_shown(const Culprit& culprit) {
    if (culprit.name.empty() || culprit.name == culprit.mod_id)
        return culprit.mod_id;
    return culprit.name + " (" + culprit.mod_id + ")";
}

std::vector<Diagnosis> diagnose(const std::vector<CrashRule>& rules, const CrashEvidence& evidence) {
    const SourceLevels levels(evidence);
    std::vector<std::vector<Finding>> found;
    found.reserve(rules.size());
    for (const CrashRule& rule : rules)
        found.push_back(findings(rule, evidence, levels));
    auto matched = [&](const std::string& id) {
        for (std::size_t i = 0; i < rules.size(); ++i)
            if (rules[i].id == id)
                return !found[i].empty();
        return false;
    };
    bool specific = false;
    for (std::size_t i = 0; i < rules.size(); ++i)
        specific = specific || (!rules[i].fallback && !found[i].empty());
    std::vector<Diagnosis> diagnoses;
    std::set<std::string> told;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const CrashRule& rule = rules[i];
        if ((rule.fallback && specific) ||
            std::any_of(rule.covered_by.begin(), rule.covered_by.end(), matched))
            continue;
        for (const Finding& finding : found[i]) {
            std::string text = filled(rule.explain[finding.explain], finding.captures);
            if (diagnoses.size() >= DIAGNOSES_MAX)
                return diagnoses;
            if (told.insert(text).second)
                diagnoses.push_back(
                    {rule.id, std::move(text), action_for(rule, evidence), rule.loading_failure});
        }
    }
    return diagnoses;
}

}  // namespace quillmar
