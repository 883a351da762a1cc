#pragma once

#include <filesystem>

#include "core/json_rules.h"
#include "gamelib/environment.h"

namespace quillmar::gamelib {

// Makes the natives folder and unpacks the old-style native jars of the version into it
// ("extract.exclude" prefixes left out). New-style versions only get the empty folder, which
// LWJGL fills itself.
void prepare_natives(const Json& version, const std::filesystem::path& game_dir,
                     const std::filesystem::path& natives, const Environment& environment);

}  // namespace quillmar::gamelib
