#pragma once

#include <filesystem>
#include <string_view>

#include "core/archive.h"

namespace quillmar {

// The folder an archive is unpacked into before its files are moved over the game folder's; a
// leftover one (the launcher was killed meanwhile) is swept with the temporaries.
inline constexpr std::string_view UNPACK_STAGING_PREFIX = ".quillmar-unpack-";

// Unpacks an archive over `destination` without touching it until every member is written:
// they go to a fresh staging folder inside it first (checked as safe_unpack checks them against
// `destination`), then each is moved over what is there. A stop or a failure before the moves
// leaves `destination` as it was; the staging folder is removed in every case. An archive that
// carries one of the launcher's own files (is_launcher_file) is refused whole, with
// UserError(UNSAFE_ARCHIVE_PATH), before anything is moved. The moves are
// renames on one disk, quick, and not stopped half-way.
void unpack_over(const std::filesystem::path& archive, const std::filesystem::path& destination,
                 const UnpackWatch& watch = {}, const ArchiveLimits& limits = {});

}  // namespace quillmar
