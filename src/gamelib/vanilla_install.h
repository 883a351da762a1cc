#pragma once

#include <cstdint>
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

// What install_vanilla would still write, in bytes, from the sizes the version file and its
// asset index list: each listed file that is missing or of another size counts whole (no file
// is read), a file listed without a size counts nothing. The version file and the index come
// from the game folder when there, else from the network into memory, checked by their SHA-1:
// nothing is written. Sums stick at the largest value rather than wrap.
std::uint64_t vanilla_bytes_to_write(const InstallContext& context, const std::string& id,
                                     const std::filesystem::path& game_dir);

// The download of each library file of a version for this system; files without an address
// must already be in place (UserError otherwise).
std::vector<DownloadItem> library_downloads(const InstallContext& context, const Json& version,
                                            const std::filesystem::path& game_dir);

}  // namespace quillmar::gamelib
