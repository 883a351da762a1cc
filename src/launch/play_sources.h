#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "gamelib/endpoints.h"
#include "provision/java/java_discovery.h"

namespace quillmar {

// Where a play request gets what it installs. The build settings by default; tests and the
// benchmark point it at the stand-in.
struct PlaySources {
    std::string java_vendor_base;
    gamelib::Endpoints game;
    // Which installed runtimes count; the machine's PATH and system folders when empty.
    std::function<JavaSearch(const std::filesystem::path& runtime_dir)> java_search;
    // The free bytes of the disk holding a folder; the system's answer when empty.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)> free_bytes;
    // Downloads at once, for the pack and the game's files alike; nothing: each its own default
    // (benchmarks tune it).
    std::optional<int> transfers{};

    static PlaySources from_build_settings();
    // The search a play request uses, for the tools that report on it too.
    JavaSearch search_in(const std::filesystem::path& runtime_dir) const;
};

}  // namespace quillmar
