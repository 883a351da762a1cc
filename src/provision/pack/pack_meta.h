#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_rules.h"
#include "core/user_error.h"

namespace quillmar {

// The full-pack archive of the metadata.
struct PackBootstrap {
    Json version;  // any JSON value; null when absent
    std::string url;
    std::string sha256;      // as listed (any case)
    std::uint64_t size = 0;  // the listed size when there is one; only a hint for progress
};

// One file of the pack. Text fields that the document leaves out are empty.
struct PackFileEntry {
    std::string path;  // relative to the game folder, "/"-separated
    std::string url;   // absolute or relative to API_BASE
    std::string sha256;
    std::uint64_t size = 0;  // the listed size when there is one; only a hint for progress
};

// "/downloads/pack.json" as the launcher reads it.
struct PackMeta {
    Json version;  // any JSON value; null when absent
    std::optional<PackBootstrap> bootstrap;
    std::vector<PackFileEntry> files;
};

// What the record keeps per file: the digest the file was accepted for, with its size and
// modification time at that moment.
struct PackFileFingerprint {
    std::string sha256;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;

    Json to_json() const;
    // Nothing unless `value` is an object with a text sha256 and whole numbers for the rest.
    static std::optional<PackFileFingerprint> from_json(const Json& value);

    bool operator==(const PackFileFingerprint&) const = default;
};

// A metadata document the launcher can't use; the sentence names the field.
UserError pack_meta_error(const std::string& detail);

PackMeta parse_pack_meta(const Json& document);

// 64 hexadecimal digits once trimmed and lower-cased.
bool is_valid_sha256(std::string_view text);

}  // namespace quillmar
