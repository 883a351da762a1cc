#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gamelib/endpoints.h"
#include "launch/game_launch.h"
#include "launch/play_pipeline.h"
#include "platform/game_process.h"
#include "provision/java/java_discovery.h"
#include "session/context.h"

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

// How the launch step hands the game to the screen: `started` runs on the pipeline's worker once
// the process exists; `exited` exactly once on the game's watch thread, possibly before
// `started`. A handoff serves one play request, so its game needs no other name.
struct GameHandoff {
    std::function<void(std::shared_ptr<platform::GameProcess>)> started;
    GameEndHandler exited;
};

// The launcher's steps for one request: the space check, Java, the pack, Forge and the launch of
// the selected server, all reporting to `sink`; `stop` abandons their downloads, unpacks and
// Forge's processes. discard_partial removes the resumable downloads of the game and update folders.
PlaySteps play_steps(std::shared_ptr<Context> ctx, const PlaySources& sources, ProvisionSink& sink,
                     GameHandoff handoff, std::stop_token stop = {});

}  // namespace quillmar
