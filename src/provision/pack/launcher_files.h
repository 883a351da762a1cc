#pragma once

#include <filesystem>
#include <string_view>

namespace quillmar {

// The launcher's own files in the game folder (its lock, the pack record, the defaults marker,
// its folder for the game ticket, the mod's key) and the temporaries its writers make: a pack
// path naming one of them (relative to the game folder, "/"-separated, with no "." or ".."
// steps) is not the pack's to write. Compared without regard to case, and without the dots and
// blanks Windows drops from the end of a name: there both name the same file.
bool is_launcher_file(std::string_view relative);

// A temporary that no run owns any more, by the exact names the launcher gives them: a
// download's part (`<name>.<12 hex>.part`), the Forge step's client jar copy
// (`versions/<id>/<id>.jar.part`) or the JSON writer's (`<name>.tmp-<15 to 20 digits>`, any
// digits when `<name>` is a launcher file itself). A player's `notes.part` or `backup.tmp-2` is
// none. Resume state is never one: a `<name>.resume`
// or `<name>.resume.json` keeps the parts of its `<name>` as well.
bool is_stale_temporary(const std::filesystem::path& file);

// Removes every stale temporary in the game folder, links not followed, the game's own folders
// (worlds, logs, screenshots) not looked into, and the staging folders of unpacks a killed run
// left. Only under the game folder's lock, where no run of this launcher is writing. Failures are
// ignored: a temporary left costs only disk space.
void sweep_stale_temporaries(const std::filesystem::path& game_dir);

// What a stopped download keeps to resume from (`<name>.resume` with its record), and every stale
// temporary, below `folder` as sweep_stale_temporaries walks it: after the player cancelled, nothing
// of the run stays behind. Under the game folder's lock.
void discard_partial_downloads(const std::filesystem::path& folder);

}  // namespace quillmar
