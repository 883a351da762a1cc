/*
 * Generates a pack of mostly empty files on disk and looks them up by pack path. write_sparse_pack
 * grows `files` and `_index` together, and find() turns a path into a pointer into `files`, or
 * null for an unknown path. That pointer holds only until `files` changes.
 */
#include "devserver/disk_pack.h"

#include <fstream>
#include <stdexcept>

#include "core/hashing.h"

namespace quillmar::devserver {

namespace fs = std::filesystem;

const PackFile* DiskPack::find(const std::string& path) const {
    auto found = _index.find(path);
    return found == _index.end() ? nullptr : &files[found->second];
}

DiskPack write_sparse_pack(const fs::path& dir, int count, std::uint64_t total_bytes) {
    static const std::string zeros(1 << 20, '\0');
    DiskPack pack;
    pack.version = "bench-" + std::to_string(count) + "-" + std::to_string(total_bytes);
    pack.root = dir;
    // Integer division drops the remainder: 1000 bytes over 3 files gives 333 each, 999 in all.
    const std::uint64_t size = total_bytes / static_cast<std::uint64_t>(count);
    for (int i = 0; i < count; ++i) {
        // Spread over a few folders, as a real pack is.
        const char* folder = i % 10 < 6 ? "mods" : i % 10 < 9 ? "config" : "kubejs/assets";
        PackFile file{std::string(folder) + "/bench-" + std::to_string(i) + ".bin", {}, size};
        const std::string head = "quillmar bench file " + std::to_string(i) + "\n";
        const fs::path path = dir / file.path;
        fs::create_directories(path.parent_path());
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(head.data(), static_cast<std::streamsize>(head.size()));
            if (!out)
                throw std::runtime_error("cannot write " + path.string());
        }
        fs::resize_file(path, size);

        DigestStream hash(DigestAlgorithm::sha256);
        hash.update(head);
        // Hashes the zeros from memory instead of reading the file back: 2,500,000 bytes less a
        // 22-byte head take two full blocks and one of 402,826.
        for (std::uint64_t left = size - head.size(); left > 0;) {
            const auto take = std::min<std::uint64_t>(left, zeros.size());
            hash.update(std::string_view(zeros.data(), take));
            left -= take;
        }
        file.sha256 = hash.hex();
        // Stores the position the file is about to get, so it must come before push_back, which
        // also moves file.path away.
        pack._index.emplace(file.path, pack.files.size());
        pack.files.push_back(std::move(file));
    }
    return pack;
}

}  // namespace quillmar::devserver
