#pragma once

#include "provision/pack/pack_sync.h"

namespace quillmar {

struct PackRepair {
    int checked = 0;  // listed files read whole
    int fixed = 0;    // of them, downloaded again
};

// Reads every listed file that has a usable address whole and compares it with its digest,
// whatever the record's fingerprints say, then downloads those that are wrong or missing
// PACK_DOWNLOAD_WORKERS at a time through the verified download path, and records the
// fingerprints of all it found or made right (the record's other fields as they were). No archive
// is unpacked and nothing is cleaned up. Reports each file checked, then the downloads' bytes. The
// caller holds the game folder's lock (setup.game_folder_locked_by_caller is not looked at). A stop
// ends it between files and abandons the downloads; failures as ensure_pack's.
PackRepair repair_pack(const PackSyncSetup& setup);

}  // namespace quillmar
