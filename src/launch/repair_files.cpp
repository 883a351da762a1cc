#include "launch/repair_files.h"

#include "core/constants.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "gamelib/library.h"
#include "provision/game_folder_lock.h"
#include "provision/java/java_discovery.h"
#include "provision/pack/launcher_files.h"
#include "provision/pack/pack_repair.h"
#include "session/step_setups.h"

namespace quillmar {

namespace {

bool forge_installed(gamelib::Library& library, const std::filesystem::path& game_dir) {
    for (const auto& version : library.installed_versions(game_dir))
        if (version.id == FORGE_PROFILE_ID)
            return true;
    return false;
}

RepairSummary repair(Context& ctx, const PlaySources& sources, ProvisionSink& sink, std::stop_token stop) {
    const std::filesystem::path& game_dir = ctx.paths.game_dir;
    sweep_stale_temporaries(game_dir);

    sink.set_status("Проверяем файлы сборки…", Tone::ok);
    PackSyncSetup setup = pack_sync_setup(ctx, sink);
    setup.stop = stop;
    setup.game_folder_locked_by_caller = true;
    const PackRepair pack = repair_pack(setup);
    RepairSummary summary{pack.checked, pack.fixed};

    gamelib::Library library(*ctx.http, sources.game, gamelib::DEFAULT_PARALLEL_DOWNLOADS, stop);
    if (!forge_installed(library, game_dir))
        return summary;
    sink.set_status("Проверяем файлы игры…", Tone::ok);
    // A processor runs only when its output proved wrong; it needs a Java then.
    const auto java = find_java(sources.search_in(ctx.paths.runtime_dir));
    const gamelib::ProgressCallbacks callbacks{
        [&sink](const std::string& text) { sink.set_status(text, Tone::ok); },
        [&sink](const StepProgress& step) { sink.progress(step); }};
    const gamelib::DownloadStats game =
        library.repair_forge(std::string(FORGE_INSTALL_ID), game_dir,
                             java ? u8path(java->path) : std::filesystem::path(), callbacks);
    summary.checked += game.files_checked;
    summary.fixed += game.files_downloaded;
    return summary;
}

}  // namespace

std::string repair_summary_text(const RepairSummary& summary) {
    const std::string checked = "Проверено файлов: " + std::to_string(summary.checked);
    if (summary.fixed == 0)
        return checked + ", все целы.";
    return checked + ", исправлено: " + std::to_string(summary.fixed) + ".";
}

RepairSummary repair_game_files(Context& ctx, const PlaySources& sources, ProvisionSink& sink,
                                std::stop_token stop) {
    const GameFolderLock lock(ctx.paths.game_dir);
    try {
        return repair(ctx, sources, sink, stop);
    } catch (...) {
        if (!stop.stop_requested())
            throw;
        discard_partial_downloads(ctx.paths.game_dir);
        throw UserError(REPAIR_STOPPED, ErrorKind::refused);
    }
}

}  // namespace quillmar
