#pragma once

#include <filesystem>
#include <string>

#include "gamelib/install_context.h"

namespace quillmar::gamelib {

inline constexpr const char* FORGE_INSTALLER_NOT_PINNED =
    "Установщик Forge не совпал с закреплённой контрольной суммой (SHA-256) — отказ.";

// Path of a Forge installer under the maven root or libraries/: "net/minecraftforge/forge/<id>/…".
std::string forge_installer_path(const std::string& install_id);

// Installs Forge `install_id` ("1.20.1-47.4.20") into the game directory with the given Java:
// the installer from the Forge maven, checked against the maven's published SHA-1 and, for
// FORGE_INSTALL_ID, the pinned SHA-256 of the endpoints before anything in it is read; its Mojang version;
// the libraries of its profile and version file (those without an address from the installer's maven/
// folder), each checked; the client processors; the client jar under the Forge id; and, last, the Forge
// version file, which marks the install complete.
void install_forge(const InstallContext& context, const std::string& install_id,
                   const std::filesystem::path& game_dir, const std::filesystem::path& java);

}  // namespace quillmar::gamelib
