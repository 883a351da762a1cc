#include "provision/ensure_forge.h"

#include <algorithm>

#include "core/constants.h"
#include "core/paths.h"
#include "core/user_error.h"

namespace quillmar {

void ensure_forge(gamelib::GameLibrary& library, const std::filesystem::path& game_dir,
                  const std::string& java_path, ProvisionSink& sink) {
    for (const auto& version : library.installed_versions(game_dir))
        if (version.id == FORGE_PROFILE_ID)
            return;
    const std::string install_id(FORGE_INSTALL_ID);
    if (!library.can_install_forge(install_id))
        throw UserError("Forge " + install_id + " недоступен для установки.");
    // The library reports a value climbing to a maximum; the screen shows it as the step's bar.
    StepProgress progress{StepProgress::Stage::game};
    gamelib::ProgressCallbacks callbacks{
        [&sink](const std::string& text) { sink.set_status(text, Tone::ok); },
        [&](std::int64_t value) {
            progress.bytes_done = static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
            sink.progress(progress);
        },
        [&](std::int64_t maximum) {
            progress.bytes_total = static_cast<std::uint64_t>(std::max<std::int64_t>(maximum, 0));
            progress.bytes_done = 0;
        }};
    library.install_forge(install_id, game_dir, u8path(java_path), callbacks);
}

}  // namespace quillmar
