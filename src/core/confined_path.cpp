#include "core/confined_path.h"

#include "core/file_links.h"

#include <vector>

#include "core/paths.h"
#include "core/user_error.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {
constexpr size_t MAX_NAME_BYTES = 255;
}  // namespace

std::optional<std::string> normalize_relative_path(std::string_view text) {
    if (text.empty())
        return std::string();
    if (!text.ends_with('/') && is_plain_relative_path(text))
        return std::string(text);  // the usual case, already in its one form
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

namespace {

fs::path resolved_root(const fs::path& root) {
    std::error_code error;
    fs::path resolved = resolved_path(fs::absolute(root), error);
    return error ? fs::weakly_canonical(fs::absolute(root)) : resolved;
}

}  // namespace

// Resolved the way every path under it is, so that the two compare as text.
ConfinedRoot::ConfinedRoot(const fs::path& root) : _root(resolved_root(root)) {}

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
    // No file system takes a name this long; whether lookup reports it depends on the file
    // system and on which folders exist, so it is refused here, the same everywhere.
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = normal->find('/', start);
        if ((end == std::string::npos ? normal->size() : end) - start > MAX_NAME_BYTES)
            return std::nullopt;
    }
    const size_t slash = normal->rfind('/');
    const Folder& where =
        folder(slash == std::string::npos ? std::string_view() : std::string_view(*normal).substr(0, slash));
    if (!where.resolved)
        return std::nullopt;
    // A plain name in a folder inside stays inside, unless it is a link.
    fs::path resolved = *where.resolved / u8path(std::string_view(*normal).substr(slash + 1));
    if (!where.may_hold_links)
        return resolved;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(resolved, error);
    if (error && status.type() != fs::file_type::not_found)
        return std::nullopt;
    if (is_link(resolved, status)) {
        resolved = resolved_path(resolved, error);
        if (error || !contains(resolved))
            return std::nullopt;
    }
    return resolved;
}

ConfinedRoot::Folder& ConfinedRoot::folder(std::string_view normal) {
    auto known = _folders.find(normal);
    if (known != _folders.end())
        return known->second;
    Folder folder;
    // Where the file system can't tell where a path leads (a name too long, a loop of links),
    // it can't be shown to stay inside either.
    std::error_code error;
    fs::path resolved = normal.empty() ? _root : resolved_path(_root / u8path(normal), error);
    if (!error && contains(resolved)) {
        // One read of the folder spares a look at each name in it: a folder without links (or
        // not there yet) can hold none. Only when the read fails is each name looked at.
        std::error_code open_error;
        fs::directory_iterator it(resolved, open_error);
        folder.may_hold_links = open_error && open_error != std::errc::no_such_file_or_directory;
        std::error_code walk_error;
        for (const fs::directory_iterator end; !folder.may_hold_links && it != end;
             it.increment(walk_error)) {
            folder.may_hold_links = is_link(*it);
        }
        folder.may_hold_links = folder.may_hold_links || walk_error;
        folder.resolved = std::move(resolved);
    }
    return _folders.emplace(std::string(normal), std::move(folder)).first->second;
}

bool is_plain_relative_path(std::string_view path) {
    if (path.ends_with('/'))
        path.remove_suffix(1);
    if (path.empty() || path.front() == '/')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        for (unsigned char c : step)
            if (c < 0x20 || c == 0x7f || c == '\\' || c == ':')
                return false;
        start = end + 1;
    }
    return true;
}

std::filesystem::path confined_path(const std::filesystem::path& root, std::string_view path) {
    if (!is_plain_relative_path(path))
        throw UserError("Недопустимый путь в файлах игры: «" + std::string(path) + "».", ErrorKind::refused);
    std::string relative(path);
    if (relative.ends_with('/'))
        relative.pop_back();
    return root / u8path(relative);
}

}  // namespace quillmar
