#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_rules.h"
#include "gamelib/game_layout.h"

namespace quillmar::gamelib {

// install_profile.json of a Forge installer, checked.
struct ForgeProfile {
    Json json;
    std::string version_id;     // the version it installs: "1.20.1-forge-47.4.20"
    std::string minecraft;      // the Mojang version it needs first: "1.20.1"
    std::string version_entry;  // the installer member holding that version's file: "version.json"
};

// UserError when the text is not a profile this library can install from.
ForgeProfile parse_forge_profile(std::string_view bytes);

// The values processors see besides the profile's "data".
struct ProcessorSetting {
    GameLayout layout;
    std::string side = "client";
    std::string minecraft_jar;  // versions/<minecraft>/<minecraft>.jar
    std::string installer;      // the installer jar
    std::string data_dir;       // where the installer's "/data/…" members were unpacked
    std::string minecraft_version;
};

// One processor with everything resolved to text for the command line.
struct ProcessorPlan {
    std::string jar;                     // coordinate of the tool
    std::vector<std::string> classpath;  // library paths, the tool's jar first
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> outputs;  // file → SHA-1 it must have
};

// Installer members that the side's "data" values name ("data/client.lzma").
std::vector<std::string> installer_data_entries(const Json& profile, const std::string& side);

// The side's processors in order. "{KEY}" becomes a data value or built-in variable, a whole
// "[coordinate]" the library path, "'text'" the text, "/member" the unpacked member. An unknown
// key fails with UserError rather than reaching a tool as literal text.
std::vector<ProcessorPlan> plan_processors(const Json& profile, const ProcessorSetting& setting);

}  // namespace quillmar::gamelib
