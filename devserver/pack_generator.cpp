/*
 * Generates the demo pack as a list of paths and bytes, using one random generator with a fixed
 * seed for versions, settings and file sizes. For each family and part it makes a mod jar and its
 * settings, then adds family settings, scripts and a few fixed files. Because the generator is
 * passed by reference through the helpers, each draw shifts all later ones: adding, removing or
 * reordering a draw changes the content of files that come after it.
 */
#include "devserver/pack_generator.h"

#include <array>
#include <cstdint>

#include "devserver/zip_writer.h"

namespace quillmar::devserver {

namespace {

// splitmix64: tiny, and unlike the standard distributions it gives the same numbers on every
// platform.
class Random {
  public:
    explicit Random(std::uint64_t seed) : _state(seed) {}
    // The state moves by a fixed odd step and the shifts and multiplications mix a copy of it. The
    // sums and products are meant to wrap, which is well defined for unsigned numbers.
    std::uint64_t next() {
        std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Both ends are included: between(1, 9) adds a remainder of 0 to 8 to 1. low must not be above
    // high.
    int between(int low, int high) {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // Draws once per byte, so the length also decides how far the generator moves on.
    std::string bytes(int count) {
        std::string out(static_cast<size_t>(count), '\0');
        for (char& c : out)
            c = static_cast<char>(next() & 0xff);
        return out;
    }

  private:
    std::uint64_t _state;
};

// None may start like a mod the launcher's clean-up removes (twilightforest-, lostcities- …):
// the pack would list a jar that every start downloads and deletes again.
constexpr std::array<const char*, 20> FAMILIES = {
    "create",     "farmersdelight",     "storagedrawers", "ironchests",  "enderio",
    "quark",      "appliedenergistics", "mekanism",       "botania",     "thermal",
    "arsnouveau", "tconstruct",         "waystones",      "journeymap",  "curios",
    "patchouli",  "supplementaries",    "alexsmobs",      "aquaculture", "sophisticatedbackpacks"};
constexpr std::array<const char*, 7> PARTS = {"core", "addon", "tweaks", "extras", "compat", "lib", "utils"};

// Builds a jar with the metadata a Forge mod carries. The class file is 400 to 3000 random bytes,
// not real bytecode, so the jar can be listed and hashed but its class can't be loaded.
std::string mod_jar(Random& random, const std::string& mod_id, const std::string& version) {
    ZipEntries entries = {
        {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nImplementation-Title: " + mod_id +
                                     "\r\nImplementation-Version: " + version + "\r\n\r\n"},
        {"META-INF/mods.toml",
         "modLoader=\"javafml\"\nloaderVersion=\"[47,)\"\nlicense=\"MIT\"\n\n[[mods]]\nmodId=\"" + mod_id +
             "\"\nversion=\"" + version + "\"\ndisplayName=\"" + mod_id + "\"\n"},
        {"pack.mcmeta", "{\"pack\":{\"description\":\"" + mod_id + " resources\",\"pack_format\":15}}"},
        {"assets/" + mod_id + "/lang/en_us.json", "{\"itemGroup." + mod_id + "\":\"" + mod_id + "\"}"},
        {"com/quillmar/demo/" + mod_id + "/" + mod_id + "Mod.class", random.bytes(random.between(400, 3000))},
    };
    return make_zip(entries);
}

// Draws the number of options first, then one value for each, then the worldgen switch.
std::string common_config(Random& random, const std::string& mod_id) {
    std::string text = "# " + mod_id + " common settings\n[general]\n";
    const int options = random.between(3, 12);
    for (int i = 0; i < options; ++i)
        text += "\toption" + std::to_string(i) + " = " + std::to_string(random.between(0, 500)) + "\n";
    text += "\n[worldgen]\n\tenabled = " + std::string(random.next() % 2 ? "true" : "false") + "\n";
    return text;
}

std::string server_script(Random& random, int index) {
    std::string text =
        "// Quillmar recipes, part " + std::to_string(index) + "\nServerEvents.recipes(event => {\n";
    // The recipe count is random, but the ids join the script's index and the recipe's own number,
    // as in quillmar:r3_0, so they don't repeat between scripts.
    const int recipes = random.between(4, 20);
    for (int i = 0; i < recipes; ++i)
        text +=
            "  event.shaped('minecraft:stick', ['A', 'A'], { A: 'minecraft:oak_planks' }).id('quillmar:r" +
            std::to_string(index) + "_" + std::to_string(i) + "')\n";
    return text + "})\n";
}

}  // namespace

// The 20 families and 7 parts give 140 jars and 140 settings files; with 20 client settings, 50
// scripts and 2 fixed files that makes 332.
std::vector<std::pair<std::string, std::string>> generate_pack_files() {
    Random random(0x5175696c6c6d6172ull);
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* family : FAMILIES) {
        for (const char* part : PARTS) {
            // The mod id joins with an underscore and the jar name with a hyphen: create_core
            // lives in mods/create-core-1.20.1-….jar.
            const std::string mod_id = std::string(family) + "_" + part;
            // One call per statement: the order of operands of + is unspecified.
            const int major = random.between(1, 9);
            const int minor = random.between(0, 30);
            const int patch = random.between(0, 9);
            const std::string version =
                "1.20.1-" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
            // The jar must be made before the settings, since both draw from the same generator.
            files.emplace_back("mods/" + std::string(family) + "-" + part + "-" + version + ".jar",
                               mod_jar(random, mod_id, version));
            files.emplace_back("config/" + mod_id + "-common.toml", common_config(random, mod_id));
        }
        files.emplace_back("config/" + std::string(family) + "-client.toml",
                           "# client\n[display]\n\tshowTooltips = true\n\tscale = " +
                               std::to_string(random.between(1, 4)) + "\n");
    }
    for (int i = 1; i <= 30; ++i)
        files.emplace_back("kubejs/server_scripts/recipes_" + std::to_string(i) + ".js",
                           server_script(random, i));
    // These scripts register the tokens the tooltip scripts below refer to, there with the kubejs:
    // prefix, so both loops must cover the same numbers.
    for (int i = 1; i <= 10; ++i)
        files.emplace_back("kubejs/startup_scripts/items_" + std::to_string(i) + ".js",
                           "StartupEvents.registry('item', event => {\n  event.create('quillmar_token_" +
                               std::to_string(i) + "')\n})\n");
    for (int i = 1; i <= 10; ++i)
        files.emplace_back("kubejs/client_scripts/tooltips_" + std::to_string(i) + ".js",
                           "ItemEvents.tooltip(event => {\n  event.add('kubejs:quillmar_token_" +
                               std::to_string(i) + "', 'Жетон Quillmar №" + std::to_string(i) + "')\n})\n");
    // Only the first token gets a translated name. Like the tooltips, it contains Cyrillic text,
    // so the pack also carries non-ASCII bytes.
    files.emplace_back("kubejs/assets/quillmar/lang/ru_ru.json",
                       "{\n  \"item.kubejs.quillmar_token_1\": \"Жетон сообщества\"\n}\n");
    files.emplace_back("kubejs/config/common.properties",
                       "announceReload=false\nhideServerScriptErrors=true\n");
    return files;
}

}  // namespace quillmar::devserver
