#include "core/confined_path.h"

#include <vector>

#include "core/paths.h"

namespace quillmar {

namespace fs = std::filesystem;

std::optional<std::string> normalize_relative_path(std::string_view text) {
    if (text.empty())
        return std::string();
    if (text.front() == '/' || text.front() == '\\' || text.find(':') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> steps;
    while (true) {
        const size_t end = text.find_first_of("/\\");
        const std::string_view step = text.substr(0, end);
        if (step == "..") {
            if (steps.empty())
                return std::nullopt;
            steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    std::string joined;
    for (const auto& step : steps) {
        if (!joined.empty())
            joined += '/';
        joined += step;
    }
    return joined;
}

ConfinedRoot::ConfinedRoot(const fs::path& root) : _root(fs::weakly_canonical(fs::absolute(root))) {}

bool ConfinedRoot::contains(const fs::path& resolved) const {
    if (resolved == _root)
        return true;
    const fs::path relative = resolved.lexically_relative(_root);
    return !relative.empty() && !relative.is_absolute() && *relative.begin() != ".." &&
           *relative.begin() != ".";
}

std::optional<fs::path> ConfinedRoot::resolve(std::string_view relative) {
    const auto normal = normalize_relative_path(relative);
    if (!normal)
        return std::nullopt;
    if (normal->empty())
        return _root;
    const fs::path joined = _root / u8path(*normal);
    const fs::path folder = joined.parent_path();
    auto known = _folders.find(folder);
    if (known == _folders.end())
        known = _folders.emplace(folder, fs::weakly_canonical(folder)).first;
    fs::path resolved = known->second / joined.filename();
    if (fs::is_symlink(resolved))
        resolved = fs::weakly_canonical(resolved);
    if (!contains(resolved))
        return std::nullopt;
    return resolved;
}

}  // namespace quillmar
