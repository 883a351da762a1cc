#include "provision/ensure_forge.h"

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
    gamelib::ProgressCallbacks callbacks{
        [&sink](const std::string& text) { sink.set_status(text, Tone::ok); },
        [&sink](const StepProgress& step) { sink.progress(step); }};
    library.install_forge(install_id, game_dir, u8path(java_path), callbacks);
}

}  // namespace quillmar
