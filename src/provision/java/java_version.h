#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

// Any runtime of exactly this major is preferred, whatever minimum the caller asks for.
inline constexpr int JAVA_PREFERRED_MAJOR = 17;

// The major version in a runtime's "-version" text ("1.8.0_401" is 8); nothing when the text
// holds no "version <number>".
std::optional<int> parse_java_major(std::string_view text);

// A candidate after its probe, in probing order (managed ones first).
struct ProbedJava {
    std::string path;
    bool managed = false;
    std::optional<int> major;
};

// The path to start the game with: exact 17 first, then managed before system, then the
// lowest major; ties keep probing order. Nothing when no candidate reaches `minimum`.
std::optional<std::string> choose_java(const std::vector<ProbedJava>& probed, int minimum);

// The vendor's architecture value for a processor name as the platform reports it.
std::string vendor_arch(std::string_view reported);

}  // namespace quillmar
