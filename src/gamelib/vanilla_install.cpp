#include "gamelib/vanilla_install.h"

#include <system_error>

#include "core/confined_path.h"
#include "core/hashing.h"
#include "core/json_file.h"
#include "core/json_input.h"
#include "core/paths.h"
#include "core/saturating.h"
#include "core/user_error.h"
#include "gamelib/assets.h"
#include "gamelib/game_layout.h"
#include "gamelib/libraries.h"
#include "gamelib/version_store.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

std::string text(const Json& object, const char* key) {
    if (!object.is_object())
        return {};
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::uint64_t> size_of(const Json& object) {
    if (object.is_object())
        if (auto size = object.find("size"); size != object.end() && size->is_number_unsigned())
            return size->get<std::uint64_t>();
    return std::nullopt;
}

// A file described as {url, sha1, size}.
DownloadItem described(const Json& object, const std::string& target, const std::string& what) {
    DownloadItem item{text(object, "url"), u8path(target), text(object, "sha1"), size_of(object)};
    if (item.url.empty() || !is_sha1_hex(item.sha1))
        throw UserError("В описании версии нет данных о файле «" + what + "».");
    return item;
}

Json parse_json(const std::string& bytes, const std::string& what) {
    try {
        return parse_json_limited(bytes, OnMalformed::raise);
    } catch (const Json::exception&) {
        throw UserError("Не удалось прочитать " + what + ".");
    }
}

Json manifest_entry(const InstallContext& context, const std::string& id) {
    const Json manifest = parse_json(
        context.downloads.fetch_text(context.endpoints.mojang_meta + "/mc/game/version_manifest_v2.json"),
        "список версий Minecraft");
    for (const auto& entry : manifest.value("versions", Json::array()))
        if (entry.is_object() && entry.value("id", "") == id)
            return entry;
    throw UserError("Версии Minecraft " + id + " нет в списке версий.");
}

Json version_file(const InstallContext& context, const std::string& id, const fs::path& game_dir) {
    if (auto installed = read_installed_version(game_dir, id))
        return std::move(*installed);
    context.reporter.status("Minecraft " + id + ": получаем описание версии…");
    const Json entry = manifest_entry(context, id);
    context.downloads.ensure_one(described(entry, GameLayout(game_dir).version_json(id), id + ".json"));
    auto installed = read_installed_version(game_dir, id);
    if (!installed)
        throw UserError("Описание версии " + id + " повреждено.");
    return std::move(*installed);
}

std::string single_name(const std::string& name, const std::string& what) {
    if (!is_plain_relative_path(name) || name.find('/') != std::string::npos)
        throw UserError("Недопустимое имя файла «" + what + "»: «" + name + "».");
    return name;
}

// A described file fetched into memory and checked, for a caller that must not write it; `bytes`
// grows by its size.
Json fetched_json(const InstallContext& context, const Json& description, const std::string& what,
                  std::uint64_t& bytes) {
    const std::string url = text(description, "url");
    const std::string sha1 = text(description, "sha1");
    if (url.empty() || !is_sha1_hex(sha1))
        throw UserError("В описании версии нет данных о файле «" + what + "».");
    const std::string fetched = context.downloads.fetch_text(url);
    if (sha1_hex(fetched) != sha1)
        throw UserError("Файл " + url + " пришёл повреждённым: размер или SHA-1 не совпадают.",
                        ErrorKind::integrity);
    bytes = saturating_add(bytes, fetched.size());
    return parse_json(fetched, what);
}

// The size a file is listed with when it isn't there at that size.
std::uint64_t missing_bytes(const fs::path& target, std::optional<std::uint64_t> listed) {
    if (!listed)
        return 0;
    std::error_code error;
    const auto status = fs::status(target, error);
    if (!error && fs::is_regular_file(status) && fs::file_size(target, error) == *listed && !error)
        return 0;
    return *listed;
}

}  // namespace

std::vector<DownloadItem> library_downloads(const InstallContext& context, const Json& version,
                                            const fs::path& game_dir) {
    const GameLayout layout(game_dir);
    std::vector<DownloadItem> items;
    for (const auto& library :
         select_libraries(version, context.environment, context.endpoints.mojang_libraries)) {
        for (const auto* file : {&library.artifact, &library.native}) {
            if (!*file)
                continue;
            const LibraryFile& wanted = **file;
            DownloadItem item{wanted.url, u8path(layout.library(wanted.path)), wanted.sha1, wanted.size};
            if (item.url.empty()) {
                if (is_sha1_hex(item.sha1) && file_matches(item.target, Digest::sha1(item.sha1), item.size))
                    continue;
                throw UserError("Библиотеку " + library.name + " неоткуда загрузить.");
            }
            if (item.sha1.empty())
                item.sha1 = context.downloads.fetch_sha1(item.url);
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::uint64_t vanilla_bytes_to_write(const InstallContext& context, const std::string& id,
                                     const fs::path& game_dir) {
    if (!is_safe_version_id(id))
        throw UserError("Недопустимый идентификатор версии: «" + id + "».");
    const GameLayout layout(game_dir);
    std::uint64_t bytes = 0;
    std::optional<Json> version = read_installed_version(game_dir, id);
    if (!version) {
        const Json entry = manifest_entry(context, id);
        version = fetched_json(context, entry, id + ".json", bytes);
    }
    const Json asset_index = version->value("assetIndex", Json::object());
    const std::string index_path = layout.asset_index(single_name(text(asset_index, "id"), "assetIndex"));
    std::optional<Json> index = read_json_object(u8path(index_path));
    if (!index || !file_matches(u8path(index_path), Digest::sha1(text(asset_index, "sha1")))) {
        index = fetched_json(context, asset_index, "assetIndex", bytes);
    }

    const Json downloads = version->value("downloads", Json::object());
    const Json client = downloads.value("client", Json::object());
    bytes = saturating_add(bytes, missing_bytes(u8path(layout.version_jar(id)), size_of(client)));
    for (const auto& library :
         select_libraries(*version, context.environment, context.endpoints.mojang_libraries))
        for (const auto* file : {&library.artifact, &library.native})
            if (*file)
                bytes = saturating_add(bytes,
                                       missing_bytes(u8path(layout.library((*file)->path)), (*file)->size));
    const Json logging = version->value("logging", Json::object());
    if (logging.is_object() && logging.contains("client") && logging["client"].is_object()) {
        const Json file = logging["client"].value("file", Json::object());
        bytes = saturating_add(
            bytes, missing_bytes(u8path(layout.log_config(single_name(text(file, "id"), "logging"))),
                                 size_of(file)));
    }
    for (const auto& object : asset_objects(*index))
        bytes = saturating_add(bytes, missing_bytes(u8path(layout.asset_object(object.hash)), object.size));
    return bytes;
}

Json install_vanilla(const InstallContext& context, const std::string& id, const fs::path& game_dir) {
    if (!is_safe_version_id(id))
        throw UserError("Недопустимый идентификатор версии: «" + id + "».");
    const std::string title = "Minecraft " + id;
    const GameLayout layout(game_dir);
    Json version = version_file(context, id, game_dir);

    const Json asset_index = version.value("assetIndex", Json::object());
    const std::string index_id = single_name(text(asset_index, "id"), "assetIndex");
    const std::string index_path = layout.asset_index(index_id);
    context.downloads.ensure_one(described(asset_index, index_path, "assetIndex"));
    auto index = read_json_object(u8path(index_path));
    if (!index)
        throw UserError("Список ресурсов " + index_id + " повреждён.");

    std::vector<DownloadItem> items;
    const Json downloads = version.value("downloads", Json::object());
    items.push_back(
        described(downloads.value("client", Json::object()), layout.version_jar(id), id + ".jar"));
    auto libraries = library_downloads(context, version, game_dir);
    items.insert(items.end(), libraries.begin(), libraries.end());
    const Json logging = version.value("logging", Json::object());
    if (logging.is_object() && logging.contains("client") && logging["client"].is_object()) {
        const Json file = logging["client"].value("file", Json::object());
        items.push_back(
            described(file, layout.log_config(single_name(text(file, "id"), "logging")), "logging"));
    }
    const std::string resources = context.endpoints.mojang_resources;
    for (const auto& object : asset_objects(*index))
        items.push_back({resources + "/" + object.hash.substr(0, 2) + "/" + object.hash,
                         u8path(layout.asset_object(object.hash)), object.hash, object.size});

    context.downloads.ensure(std::move(items), context.reporter, title);
    return version;
}

}  // namespace quillmar::gamelib
