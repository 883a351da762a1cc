#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "gamelib/game_library.h"
#include "launch/launch_ticket.h"
#include "platform/game_process.h"
#include "session/context.h"

namespace quillmar {

// How a game's end is told: its exit code and the file its output went to (empty when none).
using GameEndHandler = std::function<void(platform::ExitCode, const std::filesystem::path& output_log)>;

inline constexpr std::string_view LAUNCHER_NAME = "Quillmar";

// Asks the game to open its single-player menu; a launch to play on a server removes it.
std::filesystem::path single_player_flag_path(const std::filesystem::path& game_dir);

// The last step of the play pipeline, on its worker, once the game ticket (write_launch_ticket),
// the client options and the leftover mods are done: the heap size (written into the in-memory
// ram_mb when ram_auto is on), the command line from `library` with `server` to join (when
// auto_connect is on) and full screen appended, and the game process in the game folder. Makes no
// request of its own.
//
// The game's standard output and error go to a new run log in game_dir/logs (new_game_output_log).
// Once the game has ended, its ticket file is deleted and `on_exit` runs with the exit code and
// that log, on the game's watch thread, possibly before this returns. Throws the failing step's
// own error; nothing has been started then, and the ticket is still its holder's to remove.
std::shared_ptr<platform::GameProcess> launch_game(Context& ctx, gamelib::GameLibrary& library,
                                                   const std::filesystem::path& java,
                                                   const std::optional<ServerInfo>& server,
                                                   LaunchTicket& ticket, GameEndHandler on_exit);

}  // namespace quillmar
