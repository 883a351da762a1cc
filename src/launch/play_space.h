#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "core/byte_text.h"
#include "core/disk_space.h"
#include "gamelib/library.h"
#include "launch/play_sources.h"
#include "provision/java/java_install.h"
#include "session/context.h"

namespace quillmar {

// Room left over once a play has written everything: the game's own logs, worlds and crash
// reports, and figures that proved low.
inline constexpr std::uint64_t SPACE_MARGIN = 256 * MIB;
// Forge's installer, its libraries and what its processors make: only the installer lists them,
// and it is not fetched before the check.
inline constexpr std::uint64_t FORGE_INSTALL_ALLOWANCE = 256 * MIB;
// A runtime takes about three times its archive once unpacked.
inline constexpr std::uint64_t JAVA_UNPACKED_FACTOR = 3;
// The archive's size when the vendor doesn't say it.
inline constexpr std::uint64_t JAVA_ARCHIVE_UNKNOWN = 64 * MIB;

// What a play would write, by step.
struct SpaceNeed {
    std::uint64_t java = 0;  // the archive and the runtime unpacked
    std::uint64_t pack = 0;  // pack_bytes_to_write
    std::uint64_t game = 0;  // Minecraft's files and Forge's allowance
    // The vendor's offer when one was asked for: the install takes it rather than asking again.
    std::optional<JavaPackage> java_offer;

    // Everything with SPACE_MARGIN; it sticks at the largest value rather than wrap.
    std::uint64_t total() const;
};

// Throws UserError(space_refusal, disk) when the need is more than `free`; when the system
// can't say what is free, the play goes ahead.
void require_space(const SpaceNeed& need, std::optional<std::uint64_t> free);

// Adds up what the play would write, asking the network only for descriptions (the pack's
// metadata, the vendor's offer, Minecraft's version list, version file and asset index, none of
// them written): Java when no runtime 17 is found, the pack's files and archive, and Minecraft
// with Forge when Forge's version isn't installed. A part whose description can't be had counts
// what is known without it (its step reports the failure itself); a stop ends it with its
// failure.
SpaceNeed play_space_need(Context& ctx, const PlaySources& sources, gamelib::Library& library,
                          std::stop_token stop);

// play_space_need compared with the free space of the game folder's disk (sources.free_bytes when
// set); returns the need it passed.
SpaceNeed check_play_space(Context& ctx, const PlaySources& sources, gamelib::Library& library,
                           std::stop_token stop);

}  // namespace quillmar
