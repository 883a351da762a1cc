#include "gamelib/assets.h"

#include <algorithm>
#include <set>

#include "core/hashing.h"
#include "core/user_error.h"

namespace quillmar::gamelib {

std::vector<AssetObject> asset_objects(const Json& index) {
    std::vector<AssetObject> objects;
    std::set<std::string> seen;
    const Json listed = index.is_object() ? index.value("objects", Json::object()) : Json::object();
    for (const auto& [name, object] : listed.items()) {
        const Json hash = object.is_object() ? object.value("hash", Json()) : Json();
        const Json size = object.is_object() ? object.value("size", Json()) : Json();
        if (!hash.is_string() || !is_sha1_hex(hash.get<std::string>()) || !size.is_number_unsigned())
            throw UserError("Повреждён список ресурсов игры: «" + name + "».");
        if (seen.insert(hash.get<std::string>()).second)
            objects.push_back({hash.get<std::string>(), size.get<std::uint64_t>()});
    }
    return objects;
}

}  // namespace quillmar::gamelib
