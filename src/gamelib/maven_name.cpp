/*
 * Turns a maven coordinate into its fields, and the fields into a file path or a version-free key.
 * Parsing rejects the whole coordinate when one piece fails, so a parsed name holds pieces already
 * checked for use in a path. Building the path or key checks nothing again, so fields filled in by
 * hand skip those checks.
 */
#include "gamelib/maven_name.h"

#include <vector>

#include "core/user_error.h"

namespace quillmar::gamelib {

namespace {

bool is_safe_part(std::string_view part) {
    if (part.empty() || part == "." || part == "..")
        return false;
    for (unsigned char c : part)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '@')
            return false;
    return true;
}

// Keeps empty pieces, so "a::b" gives "a", "" and "b", and an empty text gives one empty piece.
// The parser relies on this to reject doubled or trailing separators.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

}  // namespace

// The extension is written even when it is the default: "g:a:1" gives "g:a@jar".
std::string MavenName::library_key() const {
    std::string key = group + ":" + artifact;
    if (!classifier.empty())
        key += ":" + classifier;
    return key + "@" + extension;
}

// Only dots of the group become folders: "org.demo:tool:1.2:linux" gives
// "org/demo/tool/1.2/tool-1.2-linux.jar".
std::string MavenName::path() const {
    std::string folder = group;
    for (char& c : folder)
        if (c == '.')
            c = '/';
    std::string file = artifact + "-" + version;
    if (!classifier.empty())
        file += "-" + classifier;
    return folder + "/" + artifact + "/" + version + "/" + file + "." + extension;
}

std::optional<MavenName> parse_maven_name(std::string_view text) {
    MavenName name;
    // The extension is cut off first so that it doesn't end up in the version or classifier. A
    // second "@" stays in the extension and is rejected there.
    if (size_t at = text.find('@'); at != std::string_view::npos) {
        name.extension = std::string(text.substr(at + 1));
        text = text.substr(0, at);
        if (!is_safe_part(name.extension))
            return std::nullopt;
    }
    auto parts = split(text, ':');
    if (parts.size() < 3 || parts.size() > 4)
        return std::nullopt;
    for (auto part : parts)
        if (!is_safe_part(part))
            return std::nullopt;
    // The group's dots turn into slashes later, so each segment must pass as a folder name: "a..b"
    // passes as a whole but fails here on its empty middle segment.
    for (auto segment : split(parts[0], '.'))
        if (!is_safe_part(segment))
            return std::nullopt;
    name.group = parts[0];
    name.artifact = parts[1];
    name.version = parts[2];
    if (parts.size() == 4)
        name.classifier = parts[3];
    return name;
}

std::string maven_path(std::string_view text) {
    auto name = parse_maven_name(text);
    if (!name)
        throw UserError("Недопустимое имя библиотеки: «" + std::string(text) + "».");
    return name->path();
}

}  // namespace quillmar::gamelib
