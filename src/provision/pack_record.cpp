#include "provision/pack_record.h"

#include "core/json_file.h"
#include "core/utf8.h"

namespace quillmar {

namespace {

const Json& member(const Json& object, const char* key) {
    static const Json absent;
    auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

}  // namespace

void FingerprintMap::set(const std::string& path, PackFileFingerprint fingerprint) {
    auto [known, added] = _index.emplace(path, _items.size());
    if (added)
        _items.emplace_back(path, std::move(fingerprint));
    else
        _items[known->second].second = std::move(fingerprint);
}

const PackFileFingerprint* FingerprintMap::find(const std::string& path) const {
    auto known = _index.find(path);
    return known == _index.end() ? nullptr : &_items[known->second].second;
}

Json FingerprintMap::to_json() const {
    Json files = Json::object();
    auto& members = static_cast<Json::object_t::Container&>(files.get_ref<Json::object_t&>());
    members.reserve(_items.size());
    for (const auto& [path, fingerprint] : _items)  // unique already: no look-up per key
        members.emplace_back(path, fingerprint.to_json());
    return files;
}

PackRecord PackRecord::load(const std::filesystem::path& game_dir) {
    PackRecord record;
    auto bytes = read_file_bytes(game_dir / PACK_RECORD_NAME);
    if (!bytes || !is_valid_utf8(*bytes))
        return record;
    Json json = Json::parse(*bytes, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        record._json = std::move(json);
        record._loaded = std::move(*bytes);
        if (auto files = record._json.find("files"); files != record._json.end() && files->is_object())
            for (const auto& [path, value] : files->items())
                if (auto fingerprint = PackFileFingerprint::from_json(value))
                    record._files.set(path, std::move(*fingerprint));
    }
    return record;
}

void PackRecord::set_files(FingerprintMap files) {
    _json["files"] = files.to_json();
    _files = std::move(files);
}

const Json& PackRecord::version() const {
    return member(_json, "version");
}

const Json& PackRecord::bootstrap() const {
    return member(_json, "bootstrap");
}

const PackFileFingerprint* PackRecord::fingerprint(const std::string& path) const {
    return _files.find(path);
}

void PackRecord::save(const std::filesystem::path& game_dir) const {
    std::string text = dump_launcher_json(_json);
    if (text != _loaded)
        write_file_atomic(game_dir / PACK_RECORD_NAME, text);
}

}  // namespace quillmar
