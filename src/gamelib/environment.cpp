/*
 * Describes a system and decides whether a version's rules allow something on it. A rule applies
 * when its system and feature conditions both hold; a missing condition holds, while a malformed
 * one makes the rule not apply instead of failing the whole evaluation. The factories give fixed
 * descriptions, and the host variant starts from one of them and puts in the real architecture and
 * system version.
 */
#include "gamelib/environment.h"

#include <regex>

#include "platform/platform.h"

namespace quillmar::gamelib {

namespace {

constexpr std::size_t MAX_OS_VERSION_RULE = 256;

// The architecture names of the rules: only "x86" (32-bit) occurs in Mojang's files, so the
// 64-bit names just have to differ from it.
std::string rule_arch(const std::string& platform_arch) {
    if (platform_arch == "x64")
        return "x86_64";
    if (platform_arch == "aarch64")
        return "arm64";
    if (platform_arch == "arm")
        return "arm32";
    return platform_arch;
}

// Every key that is present must match, so an empty object applies to any system.
bool os_applies(const Json& os, const Environment& environment) {
    if (!os.is_object())
        return false;
    if (auto name = os.find("name"); name != os.end() && *name != environment.os_name)
        return false;
    if (auto arch = os.find("arch"); arch != os.end() && *arch != environment.os_arch)
        return false;
    if (auto version = os.find("version"); version != os.end()) {
        // The rule is a regular expression by the file format; the standard matcher recurses
        // over the pattern, so one longer than any real rule counts as not matching.
        if (!version->is_string() || version->get_ref<const std::string&>().size() > MAX_OS_VERSION_RULE)
            return false;
        try {
            // The search isn't anchored: the pattern "10" matches "10.0" but also "6.10.1", so a
            // rule that means the start has to say "^10".
            if (!std::regex_search(environment.os_version, std::regex(version->get<std::string>())))
                return false;
        } catch (const std::regex_error&) {
            return false;
        }
    }
    return true;
}

bool features_apply(const Json& features, const Environment& environment) {
    if (!features.is_object())
        return false;
    for (const auto& [name, wanted] : features.items()) {
        // A rule may also ask for a feature to be off: false applies exactly when the name isn't
        // in the set.
        const bool on = environment.features.contains(name);
        if (!wanted.is_boolean() || wanted.get<bool>() != on)
            return false;
    }
    return true;
}

bool rule_applies(const Json& rule, const Environment& environment) {
    if (auto os = rule.find("os"); os != rule.end() && !os_applies(*os, environment))
        return false;
    if (auto features = rule.find("features");
        features != rule.end() && !features_apply(*features, environment))
        return false;
    return true;
}

}  // namespace

std::string Environment::bitness() const {
    return os_arch == "x86" || os_arch == "arm32" ? "32" : "64";
}

Environment Environment::host() {
    Environment environment;
#ifdef _WIN32
    environment = for_windows(rule_arch(platform::host_arch()));
#elif defined(__APPLE__)
    environment = for_linux(rule_arch(platform::host_arch()));
    // The Linux description already has the "/" and ":" separators that macOS uses, so only the
    // name differs.
    environment.os_name = "osx";
#else
    environment = for_linux(rule_arch(platform::host_arch()));
#endif
    // Replaces the factory's fixed version, which version rules would otherwise be matched
    // against.
    environment.os_version = platform::os_version();
    return environment;
}

Environment Environment::for_windows(std::string arch) {
    Environment environment;
    environment.os_name = "windows";
    environment.os_arch = std::move(arch);
    environment.os_version = "10.0";
    environment.path_separator = '\\';
    environment.classpath_separator = ';';
    return environment;
}

Environment Environment::for_linux(std::string arch) {
    Environment environment;
    environment.os_name = "linux";
    environment.os_arch = std::move(arch);
    environment.os_version = "6.1.0";
    return environment;
}

bool rules_allow(const Json& rules, const Environment& environment) {
    if (!rules.is_array() || rules.empty())
        return true;
    // Starts as denied, and each applying rule overwrites the result. With "allow" for all
    // followed by "disallow" for "osx", Linux skips the second rule and stays allowed, while macOS
    // ends denied. Any action other than "allow" denies.
    bool allowed = false;
    for (const auto& rule : rules) {
        if (!rule.is_object() || !rule_applies(rule, environment))
            continue;
        allowed = string_member(rule, "action") == "allow";
    }
    return allowed;
}

}  // namespace quillmar::gamelib
