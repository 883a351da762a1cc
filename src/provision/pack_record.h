#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json_rules.h"
#include "provision/pack_meta.h"

namespace quillmar {

inline constexpr const char* PACK_RECORD_NAME = ".quillmar_pack.json";

// Fingerprints by path, in the order first set; setting a path again replaces its value. Kept
// apart from the JSON object, whose look-ups go through every key.
class FingerprintMap {
  public:
    void set(const std::string& path, PackFileFingerprint fingerprint);
    const PackFileFingerprint* find(const std::string& path) const;
    size_t size() const { return _items.size(); }
    Json to_json() const;

  private:
    std::vector<std::pair<std::string, PackFileFingerprint>> _items;
    std::unordered_map<std::string, size_t> _index;
};

// What the game folder last received: ".quillmar_pack.json", a JSON object whose fields the
// launcher doesn't know survive a rewrite.
class PackRecord {
  public:
    // A missing record, one that isn't a valid JSON object, counts as empty.
    static PackRecord load(const std::filesystem::path& game_dir);

    // null when absent
    const Json& version() const;
    const Json& bootstrap() const;
    // Null when the record has no usable fingerprint for the path.
    const PackFileFingerprint* fingerprint(const std::string& path) const;

    void set_version(const Json& version) { _json["version"] = version; }
    void set_bootstrap(const Json& version) { _json["bootstrap"] = version; }
    void clear_fingerprints() { set_files({}); }
    void set_files(FingerprintMap files);

    // In the launcher's JSON format, atomically; when that gives the very bytes that were
    // loaded, the file is left as it is.
    void save(const std::filesystem::path& game_dir) const;

    const Json& json() const { return _json; }

  private:
    Json _json = Json::object();
    FingerprintMap _files;  // the usable fingerprints of _json["files"]
    std::string _loaded;
};

}  // namespace quillmar
