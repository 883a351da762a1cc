#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_rules.h"
#include "gamelib/environment.h"

namespace quillmar::gamelib {

// One file of a library under libraries/.
struct LibraryFile {
    std::string path;  // "/"-separated, checked to stay under libraries/
    std::string url;   // empty: not downloadable (must come from an installer)
    std::string sha1;  // empty: the maven's "<url>.sha1" says
    std::optional<std::uint64_t> size;
};

struct SelectedLibrary {
    std::string name;
    std::optional<LibraryFile> artifact;  // goes on the classpath
    std::optional<LibraryFile> native;    // old style: unpacked into the natives folder instead
    std::vector<std::string> extract_exclude;
};

// The libraries a version uses on this system, in its order: rules applied, then each
// group:artifact[:classifier] kept once (the first, so a child's entry wins over its
// parent's). Entries without "downloads" resolve against `libraries_base` (or their own
// "url"). Throws UserError for a name or path that would leave libraries/.
std::vector<SelectedLibrary> select_libraries(const Json& version, const Environment& environment,
                                              const std::string& libraries_base);

// Every file of a list of libraries, without selection (an installer's own libraries).
std::vector<LibraryFile> all_library_files(const Json& libraries, const std::string& libraries_base);

}  // namespace quillmar::gamelib
