#pragma once

#include <filesystem>

#include "provision/java/java_discovery.h"

namespace quillmar::test {

// Only the runtimes the launcher installed count: the machine's own Java stays out of sight, so
// a play installs the stand-in's runtime as on a new player's machine.
inline JavaSearch installed_java_only(const std::filesystem::path& runtime_dir) {
    return JavaSearch{
        .runtime_dir = runtime_dir, .path_env = "", .path_extensions = {""}, .system_roots = {}};
}

}  // namespace quillmar::test
