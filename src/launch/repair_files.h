#pragma once

#include <stop_token>
#include <string>

#include "launch/play_sources.h"
#include "provision/provision_sink.h"
#include "session/context.h"

namespace quillmar {

inline constexpr const char* REPAIR_STOPPED = "Проверка отменена.";

struct RepairSummary {
    int checked = 0;
    int fixed = 0;
};

// "Проверено файлов: 412, исправлено: 3." or, with nothing to fix, "Проверено файлов: 412, все целы."
std::string repair_summary_text(const RepairSummary& summary);

// "Проверить файлы": under the game folder's lock (UserError(GAME_FOLDER_BUSY) when another run
// holds it), every pack file, and once Forge's version is installed every library, asset and the
// client jar, is read whole and compared with its digest whatever the records say; what is wrong
// or missing is downloaded through the verified download path (the pack's record gets the
// fingerprints of what it now holds). Before a first play there is no game to check: only the
// pack's files are. Announces each part on `sink`, then its progress. A stop ends it with
// UserError(REPAIR_STOPPED), the partial downloads removed; other failures as the play's.
RepairSummary repair_game_files(Context& ctx, const PlaySources& sources, ProvisionSink& sink,
                                std::stop_token stop = {});

}  // namespace quillmar
