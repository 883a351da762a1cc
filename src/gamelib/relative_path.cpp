/*
 * Checks a slash-separated path step by step and joins it to a root only when each step passes.
 * The check looks at the text alone and never touches the disk.
 */
#include "gamelib/relative_path.h"

#include <string>

#include "core/paths.h"
#include "core/user_error.h"

namespace quillmar::gamelib {

bool is_safe_relative_path(std::string_view path) {
    // Only one trailing slash is forgiven: "a//" becomes "a/", whose empty last step fails below.
    if (path.ends_with('/'))
        path.remove_suffix(1);
    if (path.empty() || path.front() == '/')
        return false;
    size_t start = 0;
    // The "<=" lets the loop see the empty step after a final slash, where start equals the size.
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
    if (!is_safe_relative_path(path))
        throw UserError("Недопустимый путь в файлах игры: «" + std::string(path) + "».");
    std::string relative(path);
    // Without the trailing slash, the result of "a/b/" has "b" as its filename instead of an empty
    // one.
    if (relative.ends_with('/'))
        relative.pop_back();
    return root / u8path(relative);
}

}  // namespace quillmar::gamelib
