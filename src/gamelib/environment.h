#pragma once

#include <set>
#include <string>

#include "core/json_rules.h"

namespace quillmar::gamelib {

// The system a version's rules are evaluated for and the command line is written for. Tests
// build the Windows one on Linux to see the command line as a Windows player would get it.
struct Environment {
    std::string os_name;             // as rules name it: "windows", "linux", "osx"
    std::string os_arch;             // "x86_64", "x86", "arm64", "arm32"
    std::string os_version;          // Windows: "10.0"; elsewhere the kernel release
    std::set<std::string> features;  // switched on; every other feature counts as off
    char path_separator = '/';
    char classpath_separator = ':';

    // 32 or 64, for "${arch}" in old natives classifiers.
    std::string bitness() const;

    static Environment host();
    static Environment for_windows(std::string arch = "x86_64");
    static Environment for_linux(std::string arch = "x86_64");
};

// A version's "rules" list: no list or an empty one allows; otherwise the last rule that
// applies decides, and nothing applying disallows.
bool rules_allow(const Json& rules, const Environment& environment);

}  // namespace quillmar::gamelib
