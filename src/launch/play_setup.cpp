#include "launch/play_setup.h"

#include "core/build_settings.h"
#include "gamelib/library.h"
#include "launch/game_launch.h"
#include "launch/play_space.h"
#include "provision/ensure_forge.h"
#include "provision/game_folder_lock.h"
#include "provision/java/java_install.h"
#include "provision/pack/launcher_files.h"
#include "provision/pack/pack_sync.h"
#include "session/step_setups.h"

namespace quillmar {

PlaySources PlaySources::from_build_settings() {
    return {build_setting("QUILLMAR_ADOPTIUM_BASE"), gamelib::Endpoints::from_build_settings(), {}, {}, {}};
}

JavaSearch PlaySources::search_in(const std::filesystem::path& runtime_dir) const {
    return java_search ? java_search(runtime_dir) : JavaSearch::from_environment(runtime_dir);
}

PlaySteps play_steps(std::shared_ptr<Context> ctx, const PlaySources& sources, ProvisionSink& sink,
                     GameHandoff handoff, std::stop_token stop) {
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
        .launch_game =
            [ctx, library, handoff](const std::string& java) {
                handoff.started(launch_game(*ctx, *library, java, ctx->servers.selected(), handoff.exited));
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
