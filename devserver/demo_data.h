#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillmar::devserver {

struct PackFile {
    std::string path;  // under the game folder, "/"-separated
    std::string sha256;
    std::uint64_t size = 0;
};

// Everything the stand-in serves from its data folder, loaded into memory.
struct DemoData {
    std::string pack_version;
    std::vector<PackFile> files;                    // in the order pack.json lists them
    std::map<std::string, std::string> file_bytes;  // by path
    std::string bootstrap_name;                     // under /downloads/bootstrap/
    std::string bootstrap_zip;                      // every pack file, as the game folder holds them
    std::string bootstrap_sha256;
    std::map<std::string, std::string> avatars;  // by lower-case nick
    std::map<std::string, std::string> banners;  // by server id as text
};

// Generates the demo data set into `dir` unless a complete, intact one is there, then loads it.
DemoData ensure_demo_data(const std::filesystem::path& dir);

}  // namespace quillmar::devserver
