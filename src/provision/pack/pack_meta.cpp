#include "provision/pack/pack_meta.h"

#include <algorithm>

#include "core/text.h"

namespace quillmar {

namespace {

// Absent and null read as empty text; any other non-text value makes the document unusable
// rather than being guessed at.
std::string text_field(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw pack_meta_error(where + "." + key + " не строка");
    return it->get<std::string>();
}

Json any_field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

std::uint64_t size_hint(const Json& object) {
    auto it = object.find("size");
    return it != object.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

std::optional<PackBootstrap> parse_bootstrap(const Json& document) {
    auto it = document.find("bootstrap");
    if (it == document.end() || it->is_null())
        return std::nullopt;
    if (!it->is_object())
        throw pack_meta_error("bootstrap не объект");
    if (it->empty())
        return std::nullopt;
    return PackBootstrap{any_field(*it, "version"), text_field(*it, "url", "bootstrap"),
                         text_field(*it, "sha256", "bootstrap"), size_hint(*it)};
}

PackFileEntry parse_entry(const Json& item, size_t index) {
    const std::string where = "files[" + std::to_string(index) + "]";
    if (!item.is_object())
        throw pack_meta_error(where + " не объект");
    return PackFileEntry{text_field(item, "path", where), text_field(item, "url", where),
                         text_field(item, "sha256", where), size_hint(item)};
}

}  // namespace

UserError pack_meta_error(const std::string& detail) {
    return UserError("Описание сборки повреждено: " + detail + ".", ErrorKind::integrity);
}

PackMeta parse_pack_meta(const Json& document) {
    if (!document.is_object())
        throw pack_meta_error("ответ не JSON-объект");
    PackMeta meta;
    meta.version = any_field(document, "version");
    meta.bootstrap = parse_bootstrap(document);
    auto files = document.find("files");
    if (files != document.end() && !files->is_null()) {
        if (!files->is_array())
            throw pack_meta_error("files не массив");
        meta.files.reserve(files->size());
        for (size_t i = 0; i < files->size(); ++i)
            meta.files.push_back(parse_entry((*files)[i], i));
    }
    return meta;
}

Json PackFileFingerprint::to_json() const {
    return {{"sha256", sha256}, {"size", size}, {"mtime_ns", mtime_ns}};
}

std::optional<PackFileFingerprint> PackFileFingerprint::from_json(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    auto digest = value.find("sha256");
    auto size = value.find("size");
    auto mtime = value.find("mtime_ns");
    if (digest == value.end() || !digest->is_string() || size == value.end() || !size->is_number_integer() ||
        mtime == value.end() || !mtime->is_number_integer())
        return std::nullopt;
    return PackFileFingerprint{digest->get<std::string>(), size->get<std::int64_t>(),
                               mtime->get<std::int64_t>()};
}

bool is_valid_sha256(std::string_view text) {
    const auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    // Checked for every pack file on every start: the usual bare digest needs no copy.
    if (text.size() == 64 && std::all_of(text.begin(), text.end(), hex))
        return true;
    const std::string digest = trim(text);
    return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), hex);
}

}  // namespace quillmar
