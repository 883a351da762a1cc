/*
 * Builds the Forge half of the fake game: libraries, an installer jar with its profile, and the
 * maven metadata. add_forge_files drives it all and adds to the GameFiles it is given: `files`
 * gets what is downloaded by path, `installer_entries` what goes into the installer. The expected
 * digests are worked out first because the profile quotes them, and the installer is zipped only
 * after its last entry is in. Library names, processor arguments and data keys refer to each other
 * as plain strings, so a rename must be made in each place.
 */
#include <algorithm>

#include "core/hashing.h"
#include "core/json_rules.h"
#include "core/paths.h"
#include "devserver/game_files.h"
#include "gamelib/jar_reader.h"
#include "gamelib/maven_name.h"

namespace quillmar::devserver {

namespace {

// The part after "1.20.1-" is also written out in data() and forge_version(), so a new value has
// to be changed there too.
constexpr const char* MCP = "1.20.1-20230612.114412";
// Goes into the mcp_config zip and also into the expected merged mappings. Sharing one constant
// keeps the served file and the digests in step.
constexpr const char* MAPPINGS_TEXT = "# stand-in MCP mappings\na net/minecraft/client/main/Main\n";

std::string tiny_jar(const std::string& file, const std::string& text) {
    return make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"}, {file, text}});
}

// A library served from the Forge maven, or (with `bundled`) only inside the installer's maven/.
Json library(GameFiles& game, const std::string& base_url, const std::string& prefix, const std::string& name,
             std::string bytes, bool bundled = false) {
    // The same path serves as the profile's path, the end of the URL and the key in `files`. For
    // example, cpw.mods:bootstraplauncher:1.1.2 becomes
    // cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar.
    const std::string path = gamelib::maven_path(name);
    // Digest and size must be taken here, before either branch below moves the bytes away.
    Json artifact = {{"path", path}, {"sha1", sha1_hex(bytes)}, {"size", bytes.size()}, {"url", ""}};
    if (bundled) {
        game.installer_entries.emplace_back("maven/" + path, std::move(bytes));
    } else {
        artifact["url"] = base_url + prefix + "/" + path;
        // The key is the download URL without base_url, so the address in the JSON and the stored
        // file can't drift apart.
        game.files[prefix + "/" + path] = std::move(bytes);
    }
    return {{"name", name}, {"downloads", {{"artifact", artifact}}}};
}

// What the fake tools make of the fake game, worked out here as Forge works out its profile's
// digests: mappings → merged mappings; the client jar split into classes and the rest, each
// member as "name\nsize\n" and its bytes, by name; renamed = slim + merged; patched = renamed +
// patch.
std::map<std::string, std::string> processor_outputs(const std::string& patch) {
    // Has to equal, byte for byte, what the merge step writes for the client of 1.20.1, since it
    // enters the PATCHED digest.
    const std::string merged =
        std::string(MAPPINGS_TEXT) + "# stand-in Mojang mappings\nversion 1.20.1\nside client\n";
    const auto jar = u8path(fake_jar_path("fake-client.jar"));
    auto names = gamelib::list_jar_files(jar);
    // The digests depend on the order of the members, so they are sorted by name instead of taken
    // in the jar's own order.
    std::sort(names.begin(), names.end());
    std::string slim, extra;
    for (const auto& name : names) {
        if (name.ends_with("/"))
            continue;
        // A member a.txt holding "hi" adds "a.txt\n2\nhi" to `extra`, while a .class member goes
        // to `slim` in the same form.
        const std::string bytes = gamelib::read_jar_entry(jar, name).value();
        (name.ends_with(".class") ? slim : extra) +=
            name + "\n" + std::to_string(bytes.size()) + "\n" + bytes;
    }
    // The keys are the ones data() looks up with at(), which throws if one is missing. Renaming
    // appends the merged mappings and patching appends the patch, so PATCHED is the digest of the
    // three texts joined.
    return {{"MC_SLIM", sha1_hex(slim)},
            {"MC_EXTRA", sha1_hex(extra)},
            {"PATCHED", sha1_hex(slim + merged + patch)}};
}

Json data_entry(const std::string& client, const std::string& server) {
    return {{"client", client}, {"server", server}};
}

// A null `sides` or `outputs` leaves the key out altogether. Without `sides` a step applies to
// client and server alike; without `outputs` it names no digests to check.
Json processor(const std::string& jar, const Json& classpath, const Json& args, const Json& sides = nullptr,
               const Json& outputs = nullptr) {
    Json entry = Json::object();
    if (!sides.is_null())
        entry["sides"] = sides;
    entry["jar"] = jar;
    entry["classpath"] = classpath;
    entry["args"] = args;
    if (!outputs.is_null())
        entry["outputs"] = outputs;
    return entry;
}

// The steps run in list order, and each uses what earlier ones wrote: both mappings are merged,
// the jar is split, the slim part is renamed with the merged mappings, and the result is patched.
// Of the eight steps a client install takes six, leaving out the two marked for the server. Names
// in braces come from data(), apart from those the installer supplies itself, such as {SIDE},
// {ROOT}, {INSTALLER} and {MINECRAFT_JAR}.
Json processors() {
    // A braced list of plain strings becomes a JSON array, even with one item. A list made only of
    // pairs that start with a string becomes an object, which is how the `outputs` arguments below
    // get their form.
    const Json tools = {"com.quillmar.fake:toolargs:1.0"};
    const std::string installertools = "net.minecraftforge:installertools:1.4.1";
    const std::string mcp_zip = std::string("[de.oceanlabs.mcp:mcp_config:") + MCP + "@zip]";
    Json list = Json::array();
    list.push_back(processor(installertools, tools,
                             {"--task", "EXTRACT_FILES", "--archive", "{INSTALLER}", "--from", "data/run.sh",
                              "--to", "{ROOT}/run.sh"},
                             {"server"}));
    list.push_back(
        processor(installertools, tools,
                  {"--task", "MCP_DATA", "--input", mcp_zip, "--output", "{MAPPINGS}", "--key", "mappings"}));
    list.push_back(processor(
        installertools, tools,
        {"--task", "DOWNLOAD_MOJMAPS", "--version", "1.20.1", "--side", "{SIDE}", "--output", "{MOJMAPS}"}));
    list.push_back(processor(installertools, tools,
                             {"--task", "MERGE_MAPPING", "--left", "{MAPPINGS}", "--right", "{MOJMAPS}",
                              "--output", "{MERGED_MAPPINGS}", "--classes", "--reverse-right"}));
    // The splitter appears twice because its input differs by side: the client splits the game jar
    // itself, the server an unpacked one. Only the client entry lists digests.
    list.push_back(processor("net.minecraftforge:jarsplitter:1.1.4", tools,
                             {"--input", "{MINECRAFT_JAR}", "--slim", "{MC_SLIM}", "--extra", "{MC_EXTRA}",
                              "--srg", "{MERGED_MAPPINGS}"},
                             {"client"}, {{"{MC_SLIM}", "{MC_SLIM_SHA}"}, {"{MC_EXTRA}", "{MC_EXTRA_SHA}"}}));
    list.push_back(processor("net.minecraftforge:jarsplitter:1.1.4", tools,
                             {"--input", "{MC_UNPACKED}", "--slim", "{MC_SLIM}", "--extra", "{MC_EXTRA}",
                              "--srg", "{MERGED_MAPPINGS}"},
                             {"server"}));
    list.push_back(processor("net.minecraftforge:ForgeAutoRenamingTool:0.1.22:all", tools,
                             {"--input", "{MC_SLIM}", "--output", "{MC_SRG}", "--names", "{MERGED_MAPPINGS}",
                              "--ann-fix", "--ids-fix", "--src-fix", "--record-fix"}));
    // Has no `sides`, so it closes the chain for client and server. {PATCHED_SHA} is resolved for
    // the side being installed.
    list.push_back(processor("net.minecraftforge:binarypatcher:1.1.1", tools,
                             {"--clean", "{MC_SRG}", "--output", "{PATCHED}", "--apply", "{BINPATCH}"},
                             nullptr, {{"{PATCHED}", "{PATCHED_SHA}"}}));
    return list;
}

Json data(const std::map<std::string, std::string>& outputs) {
    // The bracket is left open on purpose and closed by each suffix: client + ":slim]" gives
    // [net.minecraft:client:1.20.1-20230612.114412:slim].
    const std::string client = std::string("[net.minecraft:client:") + MCP;
    const std::string server = std::string("[net.minecraft:server:") + MCP;
    const std::string mcp = std::string("[de.oceanlabs.mcp:mcp_config:") + MCP;
    // The form of a value tells the installer how to read it: brackets name a maven artifact,
    // single quotes hold literal text, and a leading slash points to a file inside the installer.
    // A digest therefore needs the quotes.
    auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    return {{"MAPPINGS", data_entry(mcp + ":mappings@txt]", mcp + ":mappings@txt]")},
            {"MOJMAPS", data_entry(client + ":mappings@txt]", server + ":mappings@txt]")},
            {"MERGED_MAPPINGS", data_entry(mcp + ":mappings-merged@txt]", mcp + ":mappings-merged@txt]")},
            {"BINPATCH", data_entry("/data/client.lzma", "/data/server.lzma")},
            {"MC_UNPACKED", data_entry(client + ":unpacked]", server + ":unpacked]")},
            {"MC_SLIM", data_entry(client + ":slim]", server + ":slim]")},
            {"MC_SLIM_SHA", data_entry(quoted(outputs.at("MC_SLIM")), quoted(std::string(40, '0')))},
            {"MC_EXTRA", data_entry(client + ":extra]", server + ":extra]")},
            {"MC_EXTRA_SHA", data_entry(quoted(outputs.at("MC_EXTRA")), quoted(std::string(40, '0')))},
            {"MC_SRG", data_entry(client + ":srg]", server + ":srg]")},
            {"PATCHED", data_entry("[net.minecraftforge:forge:1.20.1-47.4.20:client]",
                                   "[net.minecraftforge:forge:1.20.1-47.4.20:server]")},
            {"PATCHED_SHA", data_entry(quoted(outputs.at("PATCHED")), quoted(std::string(40, '0')))},
            {"MCP_VERSION", data_entry("'20230612.114412'", "'20230612.114412'")}};
}

// Besides returning the version JSON, this adds its three libraries to game.files, so it has to be
// called for the downloads to exist.
Json forge_version(GameFiles& game, const std::string& base_url) {
    const std::string maven = FORGE_MAVEN_PREFIX;
    // Names the same two jars as the first two libraries below, so their versions must change
    // together. The ${...} parts stay as they are for the launcher to fill in.
    const std::string module_path =
        "${library_directory}/cpw/mods/bootstraplauncher/1.1.2/"
        "bootstraplauncher-1.1.2.jar${classpath_separator}"
        "${library_directory}/cpw/mods/securejarhandler/2.1.10/securejarhandler-2.1.10.jar";
    Json jvm = {
        "-Djava.net.preferIPv6Addresses=system",
        "-DignoreList=bootstraplauncher,securejarhandler,client-extra,fmlcore,forge-,${version_name}.jar",
        "-DlibraryDirectory=${library_directory}",
        "-p",
        module_path,
        "--add-modules",
        "ALL-MODULE-PATH"};
    Json game_arguments = {"--launchTarget",   "forgeclient",    "--fml.forgeVersion", "47.4.20",
                           "--fml.mcVersion",  "1.20.1",         "--fml.forgeGroup",   "net.minecraftforge",
                           "--fml.mcpVersion", "20230612.114412"};
    Json libraries = Json::array();
    libraries.push_back(library(game, base_url, maven, "cpw.mods:bootstraplauncher:1.1.2",
                                fake_jar_bytes("fake-bootstrap.jar")));
    libraries.push_back(library(game, base_url, maven, "cpw.mods:securejarhandler:2.1.10",
                                tiny_jar("securejarhandler.txt", "stand-in\n")));
    libraries.push_back(library(game, base_url, maven, "net.minecraftforge:fmlloader:1.20.1-47.4.20",
                                tiny_jar("fmlloader.txt", "stand-in\n")));
    // inheritsFrom makes this an addition to the plain Minecraft version: the launcher combines
    // both, so only Forge's own arguments and libraries are listed.
    return {{"id", game.forge_version_id},
            {"time", "2026-04-10T15:09:44+00:00"},
            {"releaseTime", "2026-04-10T15:09:44+00:00"},
            {"type", "release"},
            {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
            {"inheritsFrom", game.minecraft_version},
            {"logging", Json::object()},
            {"arguments", {{"game", game_arguments}, {"jvm", jvm}}},
            {"libraries", libraries}};
}

}  // namespace

void add_forge_files(GameFiles& game, const std::string& base_url) {
    const std::string maven = FORGE_MAVEN_PREFIX;
    const std::string mojang = MOJANG_LIBRARIES_PREFIX;
    const std::string patch = "stand-in binary patch for the client\n";
    game.processor_outputs = processor_outputs(patch);

    // Each jar and classpath name used in processors() needs an entry here, or the installer can't
    // find the tool. toolargs is put under the Mojang prefix, unlike the rest, so an install has
    // to fetch from both hosts.
    Json libraries = Json::array();
    libraries.push_back(library(game, base_url, maven, "net.minecraftforge:installertools:1.4.1",
                                fake_jar_bytes("fake-installertools.jar")));
    libraries.push_back(library(game, base_url, mojang, "com.quillmar.fake:toolargs:1.0",
                                fake_jar_bytes("fake-toolargs.jar")));
    libraries.push_back(library(game, base_url, maven, "net.minecraftforge:jarsplitter:1.1.4",
                                fake_jar_bytes("fake-jarsplitter.jar")));
    libraries.push_back(library(game, base_url, maven, "net.minecraftforge:ForgeAutoRenamingTool:0.1.22:all",
                                fake_jar_bytes("fake-renamer.jar")));
    libraries.push_back(library(game, base_url, maven, "net.minecraftforge:binarypatcher:1.1.1",
                                fake_jar_bytes("fake-binarypatcher.jar")));
    libraries.push_back(library(game, base_url, maven,
                                std::string("de.oceanlabs.mcp:mcp_config:") + MCP + "@zip",
                                make_zip({{"config/mappings.tsrg", MAPPINGS_TEXT}})));
    libraries.push_back(library(game, base_url, maven, "net.minecraftforge:fmlcore:1.20.1-47.4.20",
                                tiny_jar("fmlcore.txt", "stand-in\n")));
    // The only bundled library: its bytes go into installer_entries and get no download address.
    libraries.push_back(library(game, base_url, maven, "net.minecraftforge:forge:1.20.1-47.4.20:universal",
                                tiny_jar("universal.txt", "stand-in\n"), true));

    // "version" repeats the id that forge_version() writes, and "json" points to the version.json
    // entry added below.
    Json profile = {{"_comment_", {"The stand-in's Forge installer profile."}},
                    {"spec", 1},
                    {"profile", "forge"},
                    {"version", game.forge_version_id},
                    {"path", nullptr},
                    {"minecraft", game.minecraft_version},
                    {"json", "/version.json"},
                    {"data", data(game.processor_outputs)},
                    {"processors", processors()},
                    {"libraries", libraries}};
    game.installer_entries.emplace_back("install_profile.json", profile.dump(4));
    game.installer_entries.emplace_back("version.json", forge_version(game, base_url).dump(4));
    // Must be the same text that processor_outputs() was given, or the patched client won't match
    // its digest. The entry name matches BINPATCH without its leading slash.
    game.installer_entries.emplace_back("data/client.lzma", patch);
    game.installer_entries.emplace_back("data/server.lzma", "stand-in binary patch for the server\n");

    // An install id of 1.20.1-47.4.20 gives a path ending in
    // forge/1.20.1-47.4.20/forge-1.20.1-47.4.20-installer.jar.
    game.installer_path = maven + "/net/minecraftforge/forge/" + game.forge_install_id + "/forge-" +
                          game.forge_install_id + "-installer.jar";
    // Zips the entries as they are now; one added after this line would not be in the installer.
    game.files[game.installer_path] = make_zip(game.installer_entries);
    game.files[maven + "/net/minecraftforge/forge/maven-metadata.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata>\n  <groupId>net.minecraftforge</groupId>\n"
        "  <artifactId>forge</artifactId>\n  <versioning>\n    <latest>" +
        game.forge_install_id + "</latest>\n    <release>" + game.forge_install_id +
        "</release>\n    <versions>\n      <version>" + game.forge_install_id +
        "</version>\n    </versions>\n  </versioning>\n</metadata>\n";
}

}  // namespace quillmar::devserver
