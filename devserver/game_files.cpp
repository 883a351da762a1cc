/*
 * Finds and loads the prebuilt fake jars and puts the whole fake game together, Mojang's part
 * first and then Forge's, for one base address.
 */
#include "devserver/game_files.h"

#include <cstdlib>
#include <stdexcept>

#include "core/json_file.h"
#include "core/paths.h"

namespace quillmar::devserver {

std::uint64_t GameFiles::total_bytes() const {
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : files)
        total += bytes.size();
    return total;
}

std::string fake_jar_path(const std::string& name) {
    const char* dir = std::getenv("QUILLMAR_FAKE_JAVA_DIR");
    // The environment variable wins at run time, and an empty one counts as unset. The bare name
    // is a macro with the directory fixed at build time.
    return std::string(dir && *dir ? dir : QUILLMAR_FAKE_JAVA_DIR) + "/" + name;
}

std::string fake_jar_bytes(const std::string& name) {
    auto bytes = read_file_bytes(u8path(fake_jar_path(name)));
    if (!bytes)
        throw std::runtime_error("the stand-in's fake jar " + fake_jar_path(name) +
                                 " is missing; build it first");
    // The explicit move avoids copying the jar, since the string sits inside `bytes` and isn't
    // itself a local variable.
    return std::move(*bytes);
}

GameFiles make_game_files(const std::string& base_url, const GameDataOptions& options) {
    GameFiles game;
    game.latency = options.latency;
    add_mojang_files(game, base_url, options);
    add_forge_files(game, base_url);
    return game;
}

}  // namespace quillmar::devserver
