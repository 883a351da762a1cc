/*
 * Fills the game's file map with one self-consistent Minecraft version: assets, their index,
 * libraries, client jar, log configuration, version file and manifest. The work runs from the
 * leaves up, because each document names the digest, size and address of the files below it and
 * must be serialized after them. Paths are stored without the server's address, while links inside
 * the documents carry it. The same serialized bytes are hashed and stored, so a client that checks
 * digests finds them matching.
 */
#include <cstdint>
#include <random>

#include "core/hashing.h"
#include "core/json_rules.h"
#include "devserver/game_files.h"
#include "gamelib/maven_name.h"

namespace quillmar::devserver {

namespace {

constexpr const char* RELEASE_TIME = "2023-06-12T13:25:51+00:00";

// A single allow rule limits the entry to that system, since in this format a rule list with no
// matching rule means no.
Json rule_for_os(const std::string& os) {
    return Json::array({{{"action", "allow"}, {"os", {{"name", os}}}}});
}

Json file_entry(const std::string& url, const std::string& bytes) {
    return {{"sha1", sha1_hex(bytes)}, {"size", bytes.size()}, {"url", url}};
}

// A file kept under its digest, as Mojang's data host does.
std::string add_object(GameFiles& game, const std::string& base_url, const std::string& name,
                       std::string bytes) {
    // The path needs the digest, so it is made before the bytes are moved into the map.
    const std::string path = std::string(MOJANG_DATA_PREFIX) + "/v1/objects/" + sha1_hex(bytes) + "/" + name;
    game.files[path] = std::move(bytes);
    return base_url + path;
}

// Stores one library and returns its entry for the version file. The coordinate is turned into a
// relative path, used both in the entry and in the request path.
Json library(GameFiles& game, const std::string& base_url, const std::string& name, std::string bytes,
             const Json& rules = nullptr) {
    const std::string path = gamelib::maven_path(name);
    const std::string request = std::string(MOJANG_LIBRARIES_PREFIX) + "/" + path;
    // Hash and size are taken here because the bytes are moved away two lines below.
    Json artifact = file_entry(base_url + request, bytes);
    artifact["path"] = path;
    game.files[request] = std::move(bytes);
    Json entry = {{"downloads", {{"artifact", artifact}}}, {"name", name}};
    // Without rules the key is left out, which means the library applies on all systems.
    if (!rules.is_null())
        entry["rules"] = rules;
    return entry;
}

// A minimal jar: a manifest and one text file, enough to have a digest and something to unpack.
std::string tiny_jar(const std::string& file, const std::string& text) {
    return make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"}, {file, text}});
}

Json libraries(GameFiles& game, const std::string& base_url) {
    Json list = Json::array();
    list.push_back(
        library(game, base_url, "com.quillmar.fake:gamecore:1.0", fake_jar_bytes("fake-gamecore.jar")));
    list.push_back(
        library(game, base_url, "org.lwjgl:lwjgl:3.3.1", tiny_jar("org/lwjgl/version.txt", "3.3.1\n")));
    // The system name in the rule and the classifier in the coordinate differ for macOS: osx goes
    // with natives-macos. The three natives share one version and are told apart by classifier and
    // rule.
    for (const auto& [os, classifier] :
         {std::pair{"linux", "natives-linux"}, std::pair{"windows", "natives-windows"},
          std::pair{"osx", "natives-macos"}})
        list.push_back(
            library(game, base_url, std::string("org.lwjgl:lwjgl:3.3.1:") + classifier,
                    tiny_jar(std::string(os) + "/liblwjgl.bin", std::string("native for ") + os + "\n"),
                    rule_for_os(os)));
    // Listed for osx only, so a client on another system that downloads it has ignored the rules.
    list.push_back(library(game, base_url, "com.quillmar.fake:mac-only:1.0", tiny_jar("mac.txt", "mac\n"),
                           rule_for_os("osx")));
    return list;
}

// Pseudo-random but fixed, so every start serves the same assets.
Json asset_index(GameFiles& game, const GameDataOptions& options) {
    // The standard fixes this generator's output for a given seed, and the values are used
    // directly, without a distribution that could differ between libraries.
    std::mt19937 random(20230612);
    Json objects = Json::object();
    std::string previous;
    for (int i = 0; i < options.asset_count; ++i) {
        // Gives sizes from 1 to asset_max_bytes, 1 to 24576 by default. The limit must be above
        // zero when there are assets, or the remainder divides by zero.
        std::string bytes(1 + random() % options.asset_max_bytes, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // Two names for one file, as real indexes have.
        if (i == options.asset_count - 1 && !previous.empty())
            bytes = previous;
        const std::string hash = sha1_hex(bytes);
        objects["minecraft/stand-in/asset-" + std::to_string(i) + ".bin"] = {{"hash", hash},
                                                                             {"size", bytes.size()}};
        // Resources sit in a folder named by the first two digits of their hash, so a hash
        // starting ab is found under /ab/.
        game.files[std::string(MOJANG_RESOURCES_PREFIX) + "/" + hash.substr(0, 2) + "/" + hash] = bytes;
        previous = std::move(bytes);
    }
    return {{"objects", objects}};
}

// The ${...} parts are left as they are for the launcher to fill in. Plain strings always apply,
// while objects with rules apply only when their rules match, and their value may be one string or
// a list.
Json arguments() {
    Json game = Json::array({"--username",    "${auth_player_name}",  "--version",   "${version_name}",
                             "--gameDir",     "${game_directory}",    "--assetsDir", "${assets_root}",
                             "--assetIndex",  "${assets_index_name}", "--uuid",      "${auth_uuid}",
                             "--accessToken", "${auth_access_token}", "--clientId",  "${clientid}",
                             "--xuid",        "${auth_xuid}",         "--userType",  "${user_type}",
                             "--versionType", "${version_type}"});
    game.push_back(
        {{"rules", {{{"action", "allow"}, {"features", {{"is_demo_user", true}}}}}}, {"value", "--demo"}});
    game.push_back({{"rules", {{{"action", "allow"}, {"features", {{"has_custom_resolution", true}}}}}},
                    {"value", {"--width", "${resolution_width}", "--height", "${resolution_height}"}}});
    Json jvm = Json::array();
    jvm.push_back({{"rules", rule_for_os("osx")}, {"value", {"-XstartOnFirstThread"}}});
    jvm.push_back({{"rules", {{{"action", "allow"}, {"os", {{"arch", "x86"}}}}}}, {"value", "-Xss1M"}});
    for (const char* argument : {"-Djava.library.path=${natives_directory}",
                                 "-Dorg.lwjgl.system.SharedLibraryExtractPath=${natives_directory}",
                                 "-Dminecraft.launcher.brand=${launcher_name}",
                                 "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"})
        jvm.push_back(argument);
    return {{"game", game}, {"jvm", jvm}};
}

}  // namespace

void add_mojang_files(GameFiles& game, const std::string& base_url, const GameDataOptions& options) {
    const std::string& id = game.minecraft_version;
    // Serialized once, so the digest in the path, the digest and size in the version file and the
    // served bytes all describe the same text.
    const std::string index = asset_index(game, options).dump();
    const std::string index_path =
        std::string(MOJANG_META_PREFIX) + "/v1/packages/" + sha1_hex(index) + "/5.json";
    game.files[index_path] = index;
    const std::string log_config =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration status=\"WARN\"><Appenders/><Loggers/>"
        "</Configuration>\n";

    Json version = {{"arguments", arguments()}};
    Json asset_entry = file_entry(base_url + index_path, index);
    asset_entry["id"] = "5";
    std::uint64_t total_size = 0;
    const Json parsed_index = Json::parse(index);  // items() doesn't keep a temporary alive
    // Sums over names, not stored files, so the repeated asset counts twice.
    for (const auto& [name, object] : parsed_index["objects"].items())
        total_size += object["size"].get<std::uint64_t>();
    asset_entry["totalSize"] = total_size;
    version["assetIndex"] = asset_entry;
    version["assets"] = "5";
    version["complianceLevel"] = 1;
    // The jar is fetched twice, once to store and once to describe, so both calls must return the
    // same bytes for the digest to hold.
    version["downloads"] = {
        {"client", file_entry(add_object(game, base_url, "client.jar", fake_jar_bytes("fake-client.jar")),
                              fake_jar_bytes("fake-client.jar"))}};
    version["id"] = id;
    version["javaVersion"] = {{"component", "java-runtime-gamma"}, {"majorVersion", 17}};
    version["libraries"] = libraries(game, base_url);
    // add_object takes its bytes by value, so log_config is still whole when file_entry hashes it.
    Json log_file = file_entry(add_object(game, base_url, "client-1.12.xml", log_config), log_config);
    log_file["id"] = "client-1.12.xml";
    version["logging"] = {
        {"client",
         {{"argument", "-Dlog4j.configurationFile=${path}"}, {"file", log_file}, {"type", "log4j2-xml"}}}};
    version["mainClass"] = "net.minecraft.client.main.Main";
    version["minimumLauncherVersion"] = 21;
    version["releaseTime"] = RELEASE_TIME;
    version["time"] = RELEASE_TIME;
    version["type"] = "release";

    // Must follow the last change to the version: its digest goes into both its own path and the
    // manifest.
    const std::string version_bytes = version.dump();
    const std::string sha1 = sha1_hex(version_bytes);
    const std::string version_path =
        std::string(MOJANG_META_PREFIX) + "/v1/packages/" + sha1 + "/" + id + ".json";
    game.files[version_path] = version_bytes;
    Json manifest = {{"latest", {{"release", id}, {"snapshot", id}}},
                     {"versions",
                      {{{"id", id},
                        {"type", "release"},
                        {"url", base_url + version_path},
                        {"time", RELEASE_TIME},
                        {"releaseTime", RELEASE_TIME},
                        {"sha1", sha1},
                        {"complianceLevel", 1}}}}};
    // The manifest sits at a fixed path, from which a client reaches everything else by following
    // links.
    game.files[std::string(MOJANG_META_PREFIX) + "/mc/game/version_manifest_v2.json"] = manifest.dump();
}

}  // namespace quillmar::devserver
