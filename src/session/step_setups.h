#pragma once

#include <memory>
#include <stop_token>

#include "provision/java/java_install.h"
#include "provision/pack/pack_sync.h"
#include "session/context.h"

namespace quillmar {

// The launcher's own: its folders, the machine's PATH and QUILLMAR_ADOPTIUM_BASE.
JavaProvision java_provision(Context& ctx, ProvisionSink& sink);

// The launcher's: its session, paths, API_BASE, pack metadata cache and clock; the rest as the
// pack's own defaults.
PackSyncSetup pack_sync_setup(Context& ctx, ProvisionSink& sink);

// ensure_pack with pack_sync_setup.
void ensure_pack(Context& ctx, ProvisionSink& sink, bool game_folder_locked_by_caller = false,
                 std::stop_token stop = {}, int workers = PACK_DOWNLOAD_WORKERS);
std::shared_ptr<const PackMeta> fetch_pack_meta(Context& ctx);

}  // namespace quillmar
