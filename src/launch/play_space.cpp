#include "launch/play_space.h"

#include "core/constants.h"
#include "core/saturating.h"
#include "core/user_error.h"
#include "platform/platform.h"
#include "provision/java/java_install.h"
#include "provision/java/java_version.h"
#include "provision/pack/pack_meta_cache.h"
#include "provision/pack/pack_record.h"
#include "provision/pack/pack_space.h"
#include "session/step_setups.h"

namespace quillmar {

namespace {

// A part's estimate, or `fallback` when its description can't be had; a stop goes on.
template <typename Estimate>
std::uint64_t or_fallback(const std::stop_token& stop, std::uint64_t fallback, Estimate estimate) {
    try {
        return estimate();
    } catch (...) {
        if (stop.stop_requested())
            throw;
        return fallback;
    }
}

std::uint64_t java_need(Context& ctx, const PlaySources& sources, const std::stop_token& stop,
                        std::optional<JavaPackage>& offer) {
    SilentSink silent;
    JavaProvision setup = java_provision(ctx, silent);
    setup.vendor_base = sources.java_vendor_base;
    setup.search = sources.search_in(ctx.paths.runtime_dir);
    setup.stop = stop;
    const auto found = find_java(setup.search);
    if (found && found->major == JAVA_PREFERRED_MAJOR)
        return 0;
    // Without an offer there is no install; a runtime found is used as it is.
    return or_fallback(stop, 0, [&] {
        const JavaPackage& package = offer.emplace(java_package(setup));
        const std::uint64_t archive = package.size > 0 ? package.size : JAVA_ARCHIVE_UNKNOWN;
        return saturating_add(archive, saturating_mul(archive, JAVA_UNPACKED_FACTOR));
    });
}

std::uint64_t game_need(Context& ctx, gamelib::Library& library, const std::stop_token& stop) {
    for (const auto& version : library.installed_versions(ctx.paths.game_dir))
        if (version.id == FORGE_PROFILE_ID)
            return 0;
    const std::uint64_t minecraft = or_fallback(stop, 0, [&] {
        return library.vanilla_bytes_to_write(std::string(MINECRAFT_VERSION), ctx.paths.game_dir);
    });
    return saturating_add(minecraft, FORGE_INSTALL_ALLOWANCE);
}

}  // namespace

std::uint64_t SpaceNeed::total() const {
    return saturating_add(saturating_add(saturating_add(java, pack), game), SPACE_MARGIN);
}

void require_space(const SpaceNeed& need, std::optional<std::uint64_t> free) {
    if (free && need.total() > *free)
        throw UserError(space_refusal(need.total(), *free), ErrorKind::disk);
}

SpaceNeed play_space_need(Context& ctx, const PlaySources& sources, gamelib::Library& library,
                          std::stop_token stop) {
    SpaceNeed need;
    need.java = java_need(ctx, sources, stop, need.java_offer);
    need.pack = or_fallback(stop, 0, [&] {
        const auto meta = fetch_pack_meta(*ctx.http, ctx.api_base, ctx.pack_meta, stop);
        return pack_bytes_to_write(*meta, PackRecord::load(ctx.paths.game_dir), ctx.paths.game_dir,
                                   ctx.api_base);
    });
    need.game = game_need(ctx, library, stop);
    return need;
}

SpaceNeed check_play_space(Context& ctx, const PlaySources& sources, gamelib::Library& library,
                           std::stop_token stop) {
    SpaceNeed need = play_space_need(ctx, sources, library, stop);
    const std::filesystem::path& folder = ctx.paths.game_dir;
    require_space(need, sources.free_bytes ? sources.free_bytes(folder) : platform::free_disk_bytes(folder));
    return need;
}

}  // namespace quillmar
