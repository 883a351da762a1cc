/*
 * Keeps a generated data set in a folder and loads it into memory. A load succeeds only with the
 * right generator stamp, matching pack file hashes and a readable bootstrap archive. When it
 * fails, a new set is published with that same load as the test, and then read back. dataset.json
 * joins the two halves: it is written last and read first.
 */
#include "devserver/demo_data.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/hashing.h"
#include "core/json_file.h"
#include "devserver/demo_accounts.h"
#include "devserver/demo_catalogue.h"
#include "devserver/demo_images.h"
#include "devserver/pack_generator.h"
#include "devserver/publish_folder.h"
#include "devserver/zip_writer.h"

namespace quillmar::devserver {

namespace fs = std::filesystem;

namespace {

// load compares this with the stamp, so a folder made by another version counts as having no data
// set.
constexpr int GENERATOR_VERSION = 2;  // bump when the generated content changes

void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_bytes(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path.string());
    return *bytes;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void generate(const fs::path& dir) {
    Json files = Json::array();
    ZipEntries everything;
    for (auto& [path, bytes] : generate_pack_files()) {
        write_bytes(dir / "pack" / path, bytes);
        files.push_back({{"path", path}, {"sha256", sha256_hex(bytes)}, {"size", bytes.size()}});
        // The bytes are moved away here, so writing, hashing and measuring them must come before.
        everything.emplace_back(path, std::move(bytes));
    }
    const std::string bootstrap_name = std::string("quillmar-pack-") + DEMO_PACK_VERSION + ".zip";
    write_bytes(dir / "bootstrap" / bootstrap_name, make_zip(everything));

    std::uint32_t seed = 0x3c8f5a;
    bool first = true;
    for (const auto& account : demo_accounts()) {
        // Unsigned arithmetic wraps, giving each picture its own colour but the same one on every
        // run. The seed moves on even for an account without an avatar, so the later pictures
        // don't depend on that flag.
        seed = seed * 2654435761u + 0x1f2e3d;
        // True for the first account only: its avatar is 120 by 96, the others 64 by 64.
        const bool wide = std::exchange(first, false);  // uploads aren't always square
        if (account.has_avatar)
            write_bytes(dir / "avatars" / (lower(account.username) + ".png"),
                        avatar_png(seed & 0xffffff, wide ? 120 : 64, wide ? 96 : 64));
    }
    // Only the ids and the presence of banner_url matter here, so no base address is needed.
    // Servers 1 and 2 get a file, the other two are skipped.
    for (const auto& server : demo_servers("")) {
        if (!server.contains("banner_url"))
            continue;
        seed = seed * 2654435761u + 0x1f2e3d;
        write_bytes(dir / "banners" / (server_key(server) + ".png"), banner_png(seed & 0xffffff, 840, 236));
    }
    // The stamp goes last: if generation stops earlier, the folder has no stamp and load rejects
    // it.
    write_bytes(dir / "dataset.json", Json{{"generator", GENERATOR_VERSION},
                                           {"pack_version", DEMO_PACK_VERSION},
                                           {"bootstrap", bootstrap_name},
                                           {"files", files}}
                                          .dump(2));
}

// Keys are file names without the extension, so "steve.png" is stored under "steve". A missing
// folder gives an empty map, not an error.
std::map<std::string, std::string> load_folder(const fs::path& dir) {
    std::map<std::string, std::string> pictures;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            pictures[entry.path().stem().string()] = read_bytes(entry.path());
    return pictures;
}

// Nothing when the folder holds no complete data set of this generator.
std::optional<DemoData> load(const fs::path& dir) {
    auto stamp = read_json_object(dir / "dataset.json");
    if (!stamp || stamp->value("generator", 0) != GENERATOR_VERSION)
        return std::nullopt;
    DemoData data;
    data.pack_version = stamp->value("pack_version", "");
    for (const auto& item : stamp->at("files")) {
        PackFile file{item.at("path"), item.at("sha256"), item.at("size")};
        auto bytes = read_file_bytes(dir / "pack" / file.path);
        // One missing or altered file rejects the whole set, so it is never served in part.
        if (!bytes || sha256_hex(*bytes) != file.sha256)
            return std::nullopt;
        // file.path is the key here, so file can be moved into the list only afterwards.
        data.file_bytes[file.path] = std::move(*bytes);
        data.files.push_back(std::move(file));
    }
    data.bootstrap_name = stamp->value("bootstrap", "");
    auto zip = read_file_bytes(dir / "bootstrap" / data.bootstrap_name);
    if (!zip)
        return std::nullopt;
    data.bootstrap_zip = std::move(*zip);
    // Computed from the bytes just read, so the announced hash always belongs to the archive held
    // in memory.
    data.bootstrap_sha256 = sha256_hex(data.bootstrap_zip);
    data.avatars = load_folder(dir / "avatars");
    data.banners = load_folder(dir / "banners");
    return data;
}

}  // namespace

DemoData ensure_demo_data(const fs::path& dir) {
    if (auto data = load(dir))
        return std::move(*data);
    publish_folder(dir, generate, [](const fs::path& folder) { return load(folder).has_value(); });
    if (auto data = load(dir))
        return std::move(*data);
    throw std::runtime_error("the demo data set in " + dir.string() + " can't be read back");
}

}  // namespace quillmar::devserver
