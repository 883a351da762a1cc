#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devserver/demo_data.h"

namespace quillmar::devserver {

// A pack served from files on disk instead of the demo data set: large generated packs for
// benchmarks, listed in pack.json without a bootstrap archive.
struct DiskPack {
    std::string version;
    std::filesystem::path root;  // each file at root / its pack path
    std::vector<PackFile> files;
    // Waited before each file's answer, to play a distant server; set it before the server
    // that serves the pack starts.
    std::chrono::milliseconds latency{0};

    const PackFile* find(const std::string& path) const;

  private:
    friend DiskPack write_sparse_pack(const std::filesystem::path&, int, std::uint64_t);
    friend DiskPack write_real_shaped_pack(const std::filesystem::path&, int, int);
    std::map<std::string, size_t> _index;
};

// `count` files of `total_bytes` together under `dir`, each a head of text unique to it
// followed by zeros that the file system keeps as a hole: a gigabyte is written, and its
// digests computed, in seconds without taking the disk space.
DiskPack write_sparse_pack(const std::filesystem::path& dir, int count, std::uint64_t total_bytes);

// `count` files shaped like a community's Forge pack under `dir`: `jars` jars of 0.1 to 30 MB
// (sizes spread evenly on a log scale, sparse like those above) in mods/, and small configs and
// resources of 200 bytes to 20 KiB, written whole, in config/, kubejs/ and resourcepacks/. The
// same count always gives the same pack.
DiskPack write_real_shaped_pack(const std::filesystem::path& dir, int count, int jars = 300);

}  // namespace quillmar::devserver
