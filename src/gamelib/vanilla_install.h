#pragma once

#include <filesystem>
#include <string>

#include "core/json_rules.h"
#include "gamelib/install_context.h"

namespace quillmar::gamelib {

// Installs a Mojang version into the game directory: its version file (from the manifest,
// unless an intact copy is installed already: Mojang re-publishes files, and an installed
// older copy stays valid), client jar, the libraries this system uses (both natives styles),
// asset index and objects, and the log configuration. Every file is verified by SHA-1 and
// size; good files are left alone. Returns the version file.
Json install_vanilla(const InstallContext& context, const std::string& id,
                     const std::filesystem::path& game_dir);

// The download of each library file of a version for this system; files without an address
// must already be in place (UserError otherwise).
std::vector<DownloadItem> library_downloads(const InstallContext& context, const Json& version,
                                            const std::filesystem::path& game_dir);

}  // namespace quillmar::gamelib
