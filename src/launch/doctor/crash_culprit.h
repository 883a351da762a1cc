#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/doctor/crash_doctor.h"
#include "launch/doctor/mod_packages.h"

namespace quillmar {

// Of a crash report's stack, only the first frames say where the crash happened.
inline constexpr std::size_t CULPRIT_FRAMES = 40;

// What a crash report itself says about the mod that crashed: the mods Forge suspects, and the
// first frames of its stack that belong to a mod (by the mod id the frame names, its jar, or its
// package), with the names and files of the report's mod list.
struct CrashMentions {
    std::vector<std::string> suspected;  // mod ids, in the report's order
    std::vector<std::string> suspected_names;
    struct Frame {
        std::string mod_id;   // "TRANSFORMER/create@0.5.1.f/…": create
        std::string jar;      // "~[create-1.20.1.jar%23123!/:?]": create-1.20.1.jar
        std::string package;  // the class's package
    };
    std::vector<Frame> frames;  // frames of classes outside the game, Forge, Java and the loaders
    struct Listed {
        std::string file;
        std::string name;
        std::string mod_id;
    };
    std::vector<Listed> mod_list;
};

CrashMentions crash_mentions(const std::vector<std::string>& report);

// The mod to blame, if the report names one. `installed` is asked only when the report alone
// can't tell (a frame known by its package, a mod whose jar the report doesn't list).
std::optional<Culprit> crash_culprit(const CrashMentions& mentions,
                                     const std::function<const InstalledMods&()>& installed);

}  // namespace quillmar
