#include "provision/pack_record.h"

#include "core/json_file.h"

namespace quillmar {

namespace {

const Json& member(const Json& object, const char* key) {
    static const Json absent;
    auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

}  // namespace

PackRecord PackRecord::load(const std::filesystem::path& game_dir) {
    PackRecord record;
    if (auto json = read_json_object(game_dir / PACK_RECORD_NAME)) {
        record._json = std::move(*json);
        record._loaded = dump_launcher_json(record._json);
    }
    return record;
}

const Json& PackRecord::version() const {
    return member(_json, "version");
}

const Json& PackRecord::bootstrap() const {
    return member(_json, "bootstrap");
}

std::optional<PackFileFingerprint> PackRecord::fingerprint(const std::string& path) const {
    const Json& files = member(_json, "files");
    if (!files.is_object())
        return std::nullopt;
    auto it = files.find(path);
    return it == files.end() ? std::nullopt : PackFileFingerprint::from_json(*it);
}

void PackRecord::save(const std::filesystem::path& game_dir) const {
    std::string text = dump_launcher_json(_json);
    if (text != _loaded)
        write_file_atomic(game_dir / PACK_RECORD_NAME, text);
}

}  // namespace quillmar
