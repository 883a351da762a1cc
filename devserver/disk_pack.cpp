#include "devserver/disk_pack.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/hashing.h"

namespace quillmar::devserver {

namespace fs = std::filesystem;

const PackFile* DiskPack::find(const std::string& path) const {
    auto found = _index.find(path);
    return found == _index.end() ? nullptr : &files[found->second];
}

namespace {

void write_new(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file of `size` bytes at dir / `pack_path`: a head unique to it, then a hole of zeros.
PackFile sparse_file(const fs::path& dir, std::string pack_path, std::uint64_t size) {
    static const std::string zeros(1 << 20, '\0');
    const std::string head = "quillmar bench file " + pack_path + "\n";
    size = std::max<std::uint64_t>(size, head.size());
    const fs::path path = dir / pack_path;
    write_new(path, head);
    fs::resize_file(path, size);

    DigestStream hash(DigestAlgorithm::sha256);
    hash.update(head);
    for (std::uint64_t left = size - head.size(); left > 0;) {
        const auto take = std::min<std::uint64_t>(left, zeros.size());
        hash.update(std::string_view(zeros.data(), take));
        left -= take;
    }
    return PackFile{std::move(pack_path), hash.hex(), size};
}

// A small file written whole: its bytes differ, as configs do.
PackFile small_file(const fs::path& dir, std::string pack_path, std::uint64_t size, std::mt19937_64& random) {
    std::string body;
    body.reserve(size);
    while (body.size() < size)
        body += "key_" + std::to_string(random() % 100000) + " = " + std::to_string(random() % 1000) + "\n";
    body.resize(size);
    write_new(dir / pack_path, body);
    return PackFile{std::move(pack_path), sha256_hex(body), size};
}

// Evenly on a log scale between `low` and `high`, at `at` of [0, 1].
std::uint64_t log_scale(double low, double high, double at) {
    return static_cast<std::uint64_t>(low * std::pow(high / low, at));
}

}  // namespace

DiskPack write_sparse_pack(const fs::path& dir, int count, std::uint64_t total_bytes) {
    DiskPack pack;
    pack.version = "bench-" + std::to_string(count) + "-" + std::to_string(total_bytes);
    pack.root = dir;
    const std::uint64_t size = total_bytes / static_cast<std::uint64_t>(count);
    for (int i = 0; i < count; ++i) {
        // Spread over a few folders, as a real pack is.
        const char* folder = i % 10 < 6 ? "mods" : i % 10 < 9 ? "config" : "kubejs/assets";
        pack._index.emplace(std::string(folder) + "/bench-" + std::to_string(i) + ".bin", pack.files.size());
        pack.files.push_back(
            sparse_file(dir, std::string(folder) + "/bench-" + std::to_string(i) + ".bin", size));
    }
    return pack;
}

DiskPack write_real_shaped_pack(const fs::path& dir, int count, int jars) {
    DiskPack pack;
    pack.version = "shaped-" + std::to_string(count) + "-" + std::to_string(jars);
    pack.root = dir;
    std::mt19937_64 random(static_cast<std::uint64_t>(count));
    jars = std::min(jars, count);
    for (int i = 0; i < jars; ++i) {
        const double at = jars == 1 ? 0.5 : static_cast<double>(i) / (jars - 1);
        pack.files.push_back(
            sparse_file(dir, "mods/mod-" + std::to_string(i) + ".jar", log_scale(100e3, 30e6, at)));
    }
    static constexpr const char* FOLDERS[] = {"config", "config/mod-settings", "kubejs/server_scripts",
                                              "kubejs/assets/textures", "resourcepacks/pack/assets/lang"};
    for (int i = jars; i < count; ++i) {
        const char* folder = FOLDERS[static_cast<std::size_t>(i) % std::size(FOLDERS)];
        const std::uint64_t size = log_scale(200, 20 * 1024, static_cast<double>(random() % 1000) / 999);
        pack.files.push_back(small_file(
            dir, std::string(folder) + "/" + std::to_string(i / 500) + "/file-" + std::to_string(i) + ".toml",
            size, random));
    }
    for (std::size_t i = 0; i < pack.files.size(); ++i)
        pack._index.emplace(pack.files[i].path, i);
    return pack;
}

}  // namespace quillmar::devserver
