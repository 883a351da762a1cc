#include "launch/doctor/crash_doctor.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/json_input.h"
#include "core/utf8.h"
#include "crash_rules.h"

namespace quillmar {

namespace {

constexpr std::size_t CAPTURE_SHOWN_CHARS = 96;

EvidenceSource source_named(const std::string& name) {
    if (name == "crash_report")
        return EvidenceSource::crash_report;
    if (name == "game_output")
        return EvidenceSource::game_output;
    if (name == "latest_log")
        return EvidenceSource::latest_log;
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

std::vector<std::string> strings_of(const Json& rule, const char* key) {
    std::vector<std::string> values;
    if (rule.contains(key))
        for (const Json& value : rule.at(key))
            values.push_back(value.get<std::string>());
    return values;
}

void check_placeholders(const CrashRule& rule) {
    for (const LinePattern& pattern : rule.patterns) {
        const std::vector<std::string> names = pattern.capture_names();
        for (std::size_t at = rule.explain.find('{'); at != std::string::npos;
             at = rule.explain.find('{', at + 1)) {
            const std::size_t close = rule.explain.find('}', at);
            if (close == std::string::npos)
                throw std::invalid_argument(rule.id + ": unclosed placeholder");
            const std::string name = rule.explain.substr(at + 1, close - at - 1);
            if (std::find(names.begin(), names.end(), name) == names.end())
                throw std::invalid_argument(rule.id + ": a pattern without {" + name + "}");
        }
    }
    if (!rule.exit_codes.empty() && rule.explain.find('{') != std::string::npos)
        throw std::invalid_argument(rule.id + ": an exit code has no captures");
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
        case EvidenceSource::game_output:
            return evidence.game_output;
        case EvidenceSource::latest_log:
            break;
    }
    return evidence.latest_log;
}

bool excepted(const CrashRule& rule, const std::string& line) {
    return std::any_of(rule.except.begin(), rule.except.end(),
                       [&](const std::string& marker) { return line.find(marker) != std::string::npos; });
}

// The distinct capture sets the rule's patterns find, in the order the lines came.
std::vector<LinePattern::Captures> findings(const CrashRule& rule, const CrashEvidence& evidence) {
    std::vector<LinePattern::Captures> found;
    auto note = [&](LinePattern::Captures captures) {
        if (std::find(found.begin(), found.end(), captures) == found.end())
            found.push_back(std::move(captures));
    };
    if (evidence.exit_code && std::find(rule.exit_codes.begin(), rule.exit_codes.end(),
                                        exit_code_text(*evidence.exit_code)) != rule.exit_codes.end())
        note({});
    for (const EvidenceSource source : rule.look_in)
        for (const std::string& line : lines_of(evidence, source)) {
            if (found.size() >= DIAGNOSES_PER_RULE)
                return found;
            if (excepted(rule, line))
                continue;
            for (const LinePattern& pattern : rule.patterns)
                if (auto captures = pattern.match(line)) {
                    note(std::move(*captures));
                    break;
                }
        }
    return found;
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
            CrashRule rule;
            rule.id = entry.at("id").get<std::string>();
            if (!ids.insert(rule.id).second)
                throw std::invalid_argument("a second rule " + rule.id);
            for (const std::string& source : strings_of(entry, "look_in"))
                rule.look_in.push_back(source_named(source));
            for (const std::string& pattern : strings_of(entry, "patterns"))
                rule.patterns.emplace_back(pattern);
            rule.except = strings_of(entry, "except");
            rule.exit_codes = strings_of(entry, "exit_codes");
            rule.covered_by = entry.value("covered_by", "");
            rule.explain = entry.at("explain").get<std::string>();
            if (entry.contains("action") && !entry.at("action").is_null())
                rule.action = action_named(entry.at("action").get<std::string>());
            if (rule.patterns.empty() && rule.exit_codes.empty())
                throw std::invalid_argument(rule.id + ": nothing to look for");
            if (rule.patterns.empty() != rule.look_in.empty())
                throw std::invalid_argument(rule.id + ": patterns and look_in go together");
            check_placeholders(rule);
            rules.push_back(std::move(rule));
        }
        for (const CrashRule& rule : rules)
            if (!rule.covered_by.empty() && !ids.count(rule.covered_by))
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

std::string exit_code_text(std::int64_t code) {
    if (code < 0)
        return "signal " + std::to_string(-code);
    if (code > 255) {
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        std::string hex;
        for (auto value = static_cast<std::uint64_t>(code); value != 0; value >>= 4)
            hex.insert(hex.begin(), DIGITS[value & 0xf]);
        return "0x" + std::string(hex.size() < 8 ? 8 - hex.size() : 0, '0') + hex;
    }
    return std::to_string(code);
}

std::vector<Diagnosis> diagnose(const std::vector<CrashRule>& rules, const CrashEvidence& evidence) {
    std::vector<std::vector<LinePattern::Captures>> found;
    found.reserve(rules.size());
    for (const CrashRule& rule : rules)
        found.push_back(findings(rule, evidence));
    auto matched = [&](const std::string& id) {
        for (std::size_t i = 0; i < rules.size(); ++i)
            if (rules[i].id == id)
                return !found[i].empty();
        return false;
    };
    std::vector<Diagnosis> diagnoses;
    std::set<std::string> told;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const CrashRule& rule = rules[i];
        if (!rule.covered_by.empty() && matched(rule.covered_by))
            continue;
        for (const LinePattern::Captures& captures : found[i]) {
            std::string text = filled(rule.explain, captures);
            if (diagnoses.size() >= DIAGNOSES_MAX)
                return diagnoses;
            if (told.insert(text).second)
                diagnoses.push_back({rule.id, std::move(text), rule.action});
        }
    }
    return diagnoses;
}

}  // namespace quillmar
