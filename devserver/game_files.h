#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "devserver/zip_writer.h"

namespace quillmar::devserver {

// Request paths under the stand-in's address for each of the servers it plays.
inline constexpr const char* MOJANG_META_PREFIX = "/mojang/meta";
inline constexpr const char* MOJANG_DATA_PREFIX = "/mojang/data";
inline constexpr const char* MOJANG_LIBRARIES_PREFIX = "/mojang/libraries";
inline constexpr const char* MOJANG_RESOURCES_PREFIX = "/mojang/resources";
inline constexpr const char* FORGE_MAVEN_PREFIX = "/forge/maven";

struct GameDataOptions {
    int asset_count = 24;
    std::size_t asset_max_bytes = 24 * 1024;
    // Waited before each game file's answer, to play a distant server (benchmarks).
    std::chrono::milliseconds latency{0};
};

// Everything the Mojang-style and Forge-style endpoints serve, by request path: a manifest and
// a 1.20.1 whose client jar is the fake game, its libraries (natives for each system), assets
// and log configuration; a Forge maven with a version list and an installer whose processors
// are the fake Forge tools. "<path>.sha1" is answered for every file, as a maven does.
struct GameFiles {
    std::map<std::string, std::string> files;
    std::string minecraft_version = "1.20.1";
    std::string forge_install_id = "1.20.1-47.4.20";
    std::string forge_version_id = "1.20.1-forge-47.4.20";
    std::string installer_path;                            // request path of the installer jar
    ZipEntries installer_entries;                          // its members, so tests can build a broken one
    std::map<std::string, std::string> processor_outputs;  // data key ("MC_SLIM") → expected SHA-1
    std::chrono::milliseconds latency{0};

    std::uint64_t total_bytes() const;
};

// `base_url` is the stand-in's own address, which the version files and the profile name.
GameFiles make_game_files(const std::string& base_url, const GameDataOptions& options);

// The parts, one file each.
void add_mojang_files(GameFiles& game, const std::string& base_url, const GameDataOptions& options);
void add_forge_files(GameFiles& game, const std::string& base_url);

// A fake jar built from devserver/java (fake-client.jar …), in the build tree or in
// $QUILLMAR_FAKE_JAVA_DIR; throws when the build didn't make it.
std::string fake_jar_bytes(const std::string& name);
std::string fake_jar_path(const std::string& name);

}  // namespace quillmar::devserver
