#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmar {

// The mods folder can hold anything a player dropped there: only so many jars are opened, and
// of each only so much is read.
inline constexpr std::size_t MOD_JARS_MAX = 1000;
inline constexpr std::size_t MODS_TOML_MAX_BYTES = 64 * 1024;
inline constexpr std::size_t MOD_JAR_ENTRIES_MAX = 50'000;
inline constexpr std::size_t MOD_JAR_PACKAGES_MAX = 4096;

// One jar of the mods folder as Forge would load it.
struct ModJar {
    std::string file;  // its name in mods/
    struct Mod {
        std::string id;
        std::string name;  // displayName, or empty
    };
    std::vector<Mod> mods;  // from META-INF/mods.toml, in its order
};

// What the installed jars tell about themselves, read once: their mods and the packages their
// classes live in.
class InstalledMods {
  public:
    // Reads the jars directly in `mods_dir` (links are not followed, so a jar that is one is
    // left out), at most MOD_JARS_MAX of them in name order. With `packages` off, only each
    // jar's mods.toml is read. A jar that can't be read counts as one without mods.
    static InstalledMods read(const std::filesystem::path& mods_dir, bool packages);

    const std::vector<ModJar>& jars() const { return _jars; }
    // The jar whose classes fill the package ("com.simibubi.create.content"), or nullptr.
    const ModJar* by_package(std::string_view package) const;
    const ModJar* by_file(std::string_view file) const;
    const ModJar* by_mod(std::string_view mod_id) const;

  private:
    std::vector<ModJar> _jars;
    std::unordered_map<std::string, std::size_t> _packages;
};

// The [[mods]] of a mods.toml: each table's modId and displayName, as plain TOML strings.
std::vector<ModJar::Mod> mods_of_toml(std::string_view toml);

}  // namespace quillmar
