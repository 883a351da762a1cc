#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmar::gamelib {

// A maven coordinate "group:artifact:version[:classifier][@extension]".
struct MavenName {
    std::string group;
    std::string artifact;
    std::string version;
    std::string classifier;  // empty when there is none
    std::string extension = "jar";

    // group:artifact[:classifier][@extension]: the same library in another version.
    std::string library_key() const;
    // "/"-separated path under a maven root or the libraries folder.
    std::string path() const;
};

// Nothing when the text is not a coordinate, or when a part could step out of the folder its
// path lands in (empty parts, "." or "..", separators, drive colons, control characters).
std::optional<MavenName> parse_maven_name(std::string_view text);

// The path of a coordinate; throws UserError naming the coordinate when it is not usable.
std::string maven_path(std::string_view text);

}  // namespace quillmar::gamelib
