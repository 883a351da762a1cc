#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "gamelib/game_library.h"

namespace quillmar {

// The status line: text and tone ("muted", "ok", "warn", "err"). The UI's implementation
// posts to its own thread.
using StatusSink = std::function<void(const std::string& text, const std::string& tone)>;

// Makes sure FORGE_PROFILE_ID is installed in the game directory: nothing more than the list
// of installed versions when it is there; otherwise Forge FORGE_INSTALL_ID is installed with
// the given Java, every status text of the library reaching `set_status` in the "ok" tone, in
// order. Throws UserError "Forge 1.20.1-47.4.20 недоступен для установки." when the maven
// doesn't list it; the library's own failures pass through unchanged.
void ensure_forge(gamelib::GameLibrary& library, const std::filesystem::path& game_dir,
                   const std::string& java_path, const StatusSink& set_status);

}  // namespace quillmar
