#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_rules.h"

namespace quillmar::gamelib {

struct AssetObject {
    std::string hash;  // lower-case SHA-1, also the file's name under assets/objects/<2>/
    std::uint64_t size = 0;
};

// Each object of an asset index once (names that share a hash share the file), in index
// order. Throws UserError for an entry whose hash is not a SHA-1.
std::vector<AssetObject> asset_objects(const Json& index);

}  // namespace quillmar::gamelib
