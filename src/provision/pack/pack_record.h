#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json_rules.h"
#include "provision/pack/pack_meta.h"

namespace quillmar {

inline constexpr const char* PACK_RECORD_NAME = ".quillmar_pack.json";

// Fingerprints by path, in the order first set; setting a path again replaces its value. Kept
// apart from the JSON object, whose look-ups go through every key.
class FingerprintMap {
  public:
    using Item = std::pair<std::string, PackFileFingerprint>;

    void set(const std::string& path, PackFileFingerprint fingerprint);
    const PackFileFingerprint* find(const std::string& path) const;
    void reserve(size_t count) {
        _items.reserve(count);
        _index.reserve(count);
    }
    size_t size() const { return _items.size(); }
    const std::vector<Item>& items() const { return _items; }
    Json to_json() const;

  private:
    std::vector<Item> _items;
    std::unordered_map<std::string, size_t> _index;
};

// What the game folder last received: ".quillmar_pack.json", a JSON object whose fields the
// launcher doesn't know survive a rewrite. "files" keeps only the usable fingerprints.
class PackRecord {
  public:
    // A missing record, one that isn't a valid JSON object, counts as empty. Reads every member
    // and the fingerprints in one pass.
    static PackRecord load(const std::filesystem::path& game_dir);

    // null when absent
    const Json& version() const { return member("version"); }
    const Json& bootstrap() const { return member("bootstrap"); }
    // Null when the record has no usable fingerprint for the path.
    const PackFileFingerprint* fingerprint(const std::string& path) const { return _files.find(path); }
    const FingerprintMap& files() const { return _files; }

    void set_version(const Json& version);
    void set_bootstrap(const Json& version);
    void clear_fingerprints() { set_files({}); }
    void set_files(FingerprintMap files);

    // In the launcher's JSON format, atomically; when that gives the very bytes that were
    // loaded, the file is left as it is.
    void save(const std::filesystem::path& game_dir) const;

    // The object as save writes it.
    Json json() const;
    std::string text() const;

  private:
    const Json& member(std::string_view key) const;

    Json _members = Json::object();  // all but the fingerprints: "files" holds its place with null
    FingerprintMap _files;           // the usable fingerprints of "files"
    std::string _loaded;             // the bytes of a record that read as a JSON object
};

}  // namespace quillmar
