#pragma once

#include <optional>
#include <vector>

#include "provision/pack/pack_list.h"
#include "provision/pack/pack_record.h"

namespace quillmar {

// The files of a pack whose version the record already holds, all found right.
struct UnchangedFiles {
    // The record lists exactly these files, in this order, with these sizes and times: it
    // needs no rewrite.
    bool record_current = false;
    FingerprintMap files;  // what to record otherwise
};

// Whether every listed file is there with its digest, on its fingerprint where that still
// holds (one look at the file), else by hashing it; nothing as soon as one is missing or wrong.
// Looks at the files on up to `workers` threads. Throws when a file can't be read.
std::optional<UnchangedFiles> check_unchanged_files(const std::vector<ListedFile>& listed,
                                                    const PackRecord& record, int workers);

}  // namespace quillmar
