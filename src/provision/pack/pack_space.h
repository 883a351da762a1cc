#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "provision/pack/pack_meta.h"
#include "provision/pack/pack_record.h"

namespace quillmar {

// What a pack sync would write into the game folder, in bytes, from the sizes the metadata
// lists, without reading any file: each listed file its record's fingerprint doesn't vouch for
// (missing, changed, or never recorded) counts whole, once per place (read_pack_list); a file
// listed without a size counts nothing. An archive still to be unpacked counts its size twice (kept, and at
// least as much again unpacked, or what the files it carries come to when that is more). Entries the list
// leaves out count nothing, and a list the sync would refuse counts no file: the sync itself says why. Sums
// stick at the largest value.
std::uint64_t pack_bytes_to_write(const PackMeta& meta, const PackRecord& record,
                                  const std::filesystem::path& game_dir, const std::string& api_base);

}  // namespace quillmar
