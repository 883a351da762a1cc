#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json_rules.h"
#include "provision/pack_meta.h"

namespace quillmar {

inline constexpr const char* PACK_RECORD_NAME = ".quillmar_pack.json";

// What the game folder last received: ".quillmar_pack.json", a JSON object whose fields the
// launcher doesn't know survive a rewrite.
class PackRecord {
public:
    // A missing record, one that isn't a valid JSON object, counts as empty.
    static PackRecord load(const std::filesystem::path& game_dir);

    // null when absent
    const Json& version() const;
    const Json& bootstrap() const;
    // Nothing when the record has no usable fingerprint for the path.
    std::optional<PackFileFingerprint> fingerprint(const std::string& path) const;

    void set_version(const Json& version) { _json["version"] = version; }
    void set_bootstrap(const Json& version) { _json["bootstrap"] = version; }
    void clear_fingerprints() { _json["files"] = Json::object(); }
    // path -> PackFileFingerprint as JSON
    void set_files(Json files) { _json["files"] = std::move(files); }

    // In the launcher's JSON format, atomically; a record that reads the same as the one
    // loaded is left as it is.
    void save(const std::filesystem::path& game_dir) const;

    const Json& json() const { return _json; }

private:
    Json _json = Json::object();
    std::string _loaded;
};

}  // namespace quillmar
