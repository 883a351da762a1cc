#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "launch/exit_report.h"
#include "launch/play_pipeline.h"
#include "launch/play_sources.h"
#include "platform/game_process.h"
#include "session/context.h"

namespace quillmar {

// How the launch step hands the game to the screen: `started` runs on the pipeline's worker once
// the process exists; `exited` exactly once on the game's watch thread, possibly before
// `started`, with the report of the game's end (game_exit_report), made there because it reads
// the game's files. A handoff serves one play request, so its game needs no other name.
struct GameHandoff {
    std::function<void(std::shared_ptr<platform::GameProcess>)> started;
    std::function<void(const GameExitReport&)> exited;
};

// The launcher's steps for one request: the space check, Java, the pack, Forge, the ticket, the
// client options, the leftover mods and the launch joining `server` (server_to_join, settled
// before the play), all reporting to `sink`; `stop` abandons their downloads, unpacks and
// Forge's processes. discard_partial removes the resumable downloads of the game and update folders.
PlaySteps play_steps(std::shared_ptr<Context> ctx, const PlaySources& sources, ProvisionSink& sink,
                     GameHandoff handoff, std::optional<ServerInfo> server, std::stop_token stop = {});

}  // namespace quillmar
