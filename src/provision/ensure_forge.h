#pragma once

#include <filesystem>
#include <string>

#include "gamelib/game_library.h"
#include "provision/provision_sink.h"

namespace quillmar {

// Makes sure FORGE_PROFILE_ID is installed in the game directory: nothing more than the list
// of installed versions when it is there; otherwise Forge FORGE_INSTALL_ID is installed with
// the given Java, every status text of the library reaching the sink in the Tone::ok tone, in
// order, and its progress in the unit it counts. Throws UserError "Forge 1.20.1-47.4.20
// недоступен для установки." when the maven doesn't list it; the library's own failures pass
// through unchanged.
void ensure_forge(gamelib::GameLibrary& library, const std::filesystem::path& game_dir,
                  const std::string& java_path, ProvisionSink& sink);

}  // namespace quillmar
