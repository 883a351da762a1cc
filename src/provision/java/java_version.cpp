#include "provision/java/java_version.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/text.h"

namespace quillmar {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view take_digits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && is_digit(text[at]))
        ++at;
    return text.substr(start, at - start);
}

std::optional<int> to_int(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        if (value > (std::numeric_limits<int>::max() - (c - '0')) / 10)
            return std::nullopt;  // digits beyond any real version
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// A scan, not a regular expression: the text comes from whatever program answered, and the
// standard library's matcher recurses per character.
std::optional<int> parse_java_major(std::string_view text) {
    constexpr std::string_view word = "version";
    for (std::size_t found = text.find(word); found != std::string_view::npos;
         found = text.find(word, found + 1)) {
        std::size_t at = found + word.size();
        const std::size_t blanks = at;
        while (at < text.size() && is_space(text[at]))
            ++at;
        if (at == blanks)
            continue;
        if (at < text.size() && text[at] == '"')
            ++at;
        const std::string_view first = take_digits(text, at);
        if (first.empty())
            continue;
        std::string_view second;
        if (at + 1 < text.size() && text[at] == '.' && is_digit(text[at + 1])) {
            ++at;
            second = take_digits(text, at);
        }
        auto major = to_int(first);
        if (major == 1 && !second.empty())
            return to_int(second);
        return major;
    }
    return std::nullopt;
}

std::optional<std::string> choose_java(const std::vector<ProbedJava>& probed, int minimum) {
    using Score = std::tuple<int, int, int>;
    std::vector<std::pair<Score, const ProbedJava*>> ranked;
    for (const auto& candidate : probed) {
        if (!candidate.major || *candidate.major < minimum)
            continue;
        const int major = *candidate.major;
        ranked.push_back(
            {{major == JAVA_PREFERRED_MAJOR ? 0 : 1, candidate.managed ? 0 : 1, major}, &candidate});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (ranked.empty())
        return std::nullopt;
    return ranked.front().second->path;
}

std::string vendor_arch(std::string_view reported) {
    const std::string name = lower_case(reported);
    if (name == "arm64" || name == "aarch64")
        return "aarch64";
    return "x64";
}

}  // namespace quillmar
