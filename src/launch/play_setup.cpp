#include "launch/play_setup.h"

#include "gamelib/library.h"
#include "launch/game_launch.h"
#include "launch/launch_ticket.h"
#include "launch/play_space.h"
#include "provision/client_options.h"
#include "provision/ensure_forge.h"
#include "provision/game_folder_lock.h"
#include "provision/java/java_install.h"
#include "provision/pack/launcher_files.h"
#include "provision/pack/pack_cleanup.h"
#include "provision/pack/pack_sync.h"
#include "session/step_setups.h"

namespace quillmar {

namespace {

// The report reads the game's files, which anyone can make huge: it is made on the watch thread,
// and the window only shows it.
GameEndHandler reported_to(const GameHandoff& handoff, const std::filesystem::path& game_dir) {
    if (!handoff.exited)
        return {};
    return [exited = handoff.exited, game_dir](platform::ExitCode code,
                                               const std::filesystem::path& output_log) {
        exited(game_exit_report(game_dir, code, output_log));
    };
}

}  // namespace

PlaySteps play_steps(std::shared_ptr<Context> ctx, const PlaySources& sources, ProvisionSink& sink,
                     GameHandoff handoff, std::optional<ServerInfo> server, std::stop_token stop) {
    auto library = std::make_shared<gamelib::Library>(
        *ctx->http, sources.game, sources.transfers.value_or(gamelib::DEFAULT_PARALLEL_DOWNLOADS), stop);
    const int pack_workers = sources.transfers.value_or(PACK_DOWNLOAD_WORKERS);
    // What the space check learnt of the vendor's runtime, so that it is asked once per play.
    auto offer = std::make_shared<std::optional<JavaPackage>>();
    return {
        .claim_game_folder =
            [ctx] {
                return std::static_pointer_cast<void>(std::make_shared<GameFolderLock>(ctx->paths.game_dir));
            },
        .check_space = [ctx, sources, library, offer,
                        stop] { *offer = check_play_space(*ctx, sources, *library, stop).java_offer; },
        .ensure_java =
            [ctx, sources, offer, &sink, stop] {
                JavaProvision setup = java_provision(*ctx, sink);
                setup.stop = stop;
                setup.offered = *offer;
                setup.vendor_base = sources.java_vendor_base;
                setup.search = sources.search_in(ctx->paths.runtime_dir);
                return ensure_java(setup);
            },
        .ensure_pack = [ctx, &sink, stop,
                        pack_workers] { ensure_pack(*ctx, sink, true, stop, pack_workers); },
        .ensure_forge =
            [ctx, library, &sink](const std::string& java) {
                ensure_forge(*library, ctx->paths.game_dir, java, sink);
            },
        .write_ticket = [ctx] { return write_launch_ticket(*ctx); },
        .ensure_client_options = [ctx] { ensure_client_options(ctx->paths.game_dir); },
        .cleanup_leftover_mods = [ctx] { cleanup_leftover_client_mods(ctx->paths.game_dir); },
        .launch_game =
            [ctx, library, handoff, server](const std::string& java,
                                            const std::shared_ptr<LaunchTicket>& ticket) {
                handoff.started(launch_game(*ctx, *library, java, server, *ticket,
                                            reported_to(handoff, ctx->paths.game_dir)));
            },
        .launching = {},
        .discard_partial =
            [ctx] {
                discard_partial_downloads(ctx->paths.game_dir);
                discard_partial_downloads(ctx->paths.update_dir);
            },
    };
}

}  // namespace quillmar
