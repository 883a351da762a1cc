#include "provision/java_version.h"

#include <algorithm>
#include <regex>
#include <tuple>

#include "core/text.h"

namespace quillmar {

std::optional<int> parse_java_major(std::string_view text) {
    static const std::regex pattern(R"(version\s+"?(\d+)(?:\.(\d+))?)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(text.begin(), text.end(), match, pattern))
        return std::nullopt;
    try {
        const int first = std::stoi(match.str(1));
        if (first == 1 && match[2].matched)
            return std::stoi(match.str(2));
        return first;
    } catch (const std::out_of_range&) {
        return std::nullopt;  // digits beyond any real version
    }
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
