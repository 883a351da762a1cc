#include "session/step_setups.h"

#include <utility>

#include "core/build_settings.h"

namespace quillmar {

JavaProvision java_provision(Context& ctx, ProvisionSink& sink) {
    return JavaProvision{*ctx.http,
                         build_setting("QUILLMAR_ADOPTIUM_BASE"),
                         ctx.paths.runtime_dir,
                         ctx.paths.update_dir,
                         JavaSearch::from_environment(ctx.paths.runtime_dir),
                         sink};
}

PackSyncSetup pack_sync_setup(Context& ctx, ProvisionSink& sink) {
    return PackSyncSetup{*ctx.http, ctx.api_base, ctx.paths.game_dir, ctx.paths.update_dir, ctx.pack_meta,
                         ctx.clock, sink};
}

void ensure_pack(Context& ctx, ProvisionSink& sink, bool game_folder_locked_by_caller, std::stop_token stop,
                 int workers) {
    PackSyncSetup setup = pack_sync_setup(ctx, sink);
    setup.game_folder_locked_by_caller = game_folder_locked_by_caller;
    setup.stop = std::move(stop);
    setup.workers = workers;
    ensure_pack(setup);
}

std::shared_ptr<const PackMeta> fetch_pack_meta(Context& ctx) {
    return fetch_pack_meta(*ctx.http, ctx.api_base, ctx.pack_meta);
}

}  // namespace quillmar
