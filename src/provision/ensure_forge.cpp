#include "provision/ensure_forge.h"

#include "core/constants.h"
#include "core/paths.h"
#include "core/user_error.h"

namespace quillmar {

void ensure_forge(gamelib::GameLibrary& library, const std::filesystem::path& game_dir,
                   const std::string& java_path, const StatusSink& set_status) {
    for (const auto& version : library.installed_versions(game_dir))
        if (version.id == FORGE_PROFILE_ID)
            return;
    const std::string install_id(FORGE_INSTALL_ID);
    if (!library.can_install_forge(install_id))
        throw UserError("Forge " + install_id + " недоступен для установки.");
    // The status line shows the texts; the progress figures have no place on screen.
    gamelib::ProgressCallbacks progress{[&set_status](const std::string& text) { set_status(text, "ok"); },
                                        [](std::int64_t) {}, [](std::int64_t) {}};
    library.install_forge(install_id, game_dir, u8path(java_path), progress);
}

}  // namespace quillmar
