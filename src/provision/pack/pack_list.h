#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/confined_path.h"
#include "provision/pack/pack_meta.h"

namespace quillmar {

// One file of the pack as every step that reads the list (the no-change check, the sync, the
// fingerprints, the file check and the space check) takes it.
struct ListedFile {
    const PackFileEntry* entry = nullptr;       // as listed: its path spells messages and the record's key
    std::string digest;                         // lower case, well-formed
    std::string url;                            // resolved against the API; empty: checked, never fetched
    std::filesystem::path::string_type target;  // resolved under the game folder (text: see PendingDownload)
};

// The pack's list under one rule. An entry without a path, or with neither a usable address nor
// a well-formed digest, is no part of it. Every other entry is resolved inside the game folder,
// each place once, in the pack's order: a place listed again with the same digest keeps its
// first listing. Throws, for the earliest entry at fault:
// - UserError("Патч без sha256: {path}") for one with an address but no well-formed digest;
// - UserError(PATCH_PATH_ESCAPES) for one that leads outside the folder or onto the launcher's
//   own files, however it is spelt;
// - pack_meta_error("{path} указан дважды с разными sha256") for one place listed with two
//   digests, places compared as the file system compares them (on Windows, case and trailing
//   dots and blanks folded).
// Paths are resolved on up to `workers` threads; links on disk as `confiner` found them. With
// Addresses::later the files' addresses are left empty for resolve_addresses (the no-change
// check needs none, and resolving them is a third of its time); the rule above is the same.
enum class Addresses { resolved, later };
std::vector<ListedFile> read_pack_list(const PackMeta& meta, const ConfinedRoot& confiner,
                                       const std::string& api_base, int workers,
                                       Addresses addresses = Addresses::resolved);

// The addresses of a list read with Addresses::later.
void resolve_addresses(std::vector<ListedFile>& listed, const std::string& api_base, int workers);

}  // namespace quillmar
