#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "net/http_session.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_meta_cache.h"
#include "provision/provision_sink.h"

namespace quillmar {

inline constexpr const char* PACK_BOOTSTRAP_NAME = "pack-bootstrap.zip";
// What the archive's unpacking shows, in files.
inline constexpr std::string_view PACK_UNPACK_CAPTION = "Распаковываем сборку…";

// What a pack synchronisation works with.
struct PackSyncSetup {
    HttpSession& http;
    std::string api_base;
    std::filesystem::path game_dir;
    std::filesystem::path update_dir;  // where the bootstrap archive is kept
    PackMetaCache& meta_cache;
    Clock& clock;  // the busy wait of downloads
    ProvisionSink& sink;
    std::stop_token stop = {};                  // abandons the downloads and their waits
    bool game_folder_locked_by_caller = false;  // a play holds the lock from Java to the game's start
    int workers = PACK_DOWNLOAD_WORKERS;        // downloads at once
};

// Brings the game folder in line with the pack: temporaries a killed run left are swept first
// (sweep_stale_temporaries); an unchanged pack is confirmed from the record's fingerprints; otherwise a
// changed bootstrap archive is unpacked, missing or wrong files are downloaded PACK_DOWNLOAD_WORKERS at a
// time, dropped mods are cleaned up and the record is written. Posts no status line (the caller announces the
// step), only download progress. A listed path that leads outside the game folder or names one of the
// launcher's own files is refused (PATCH_PATH_ESCAPES). Failures are UserErrors with the sentence to show, or
// the HTTP client's and the file system's own errors; the record is then left as it was. Holds the game
// folder's lock throughout, unless the caller does (UserError GAME_FOLDER_BUSY when another run has
// it).
void ensure_pack(const PackSyncSetup& setup);

}  // namespace quillmar
