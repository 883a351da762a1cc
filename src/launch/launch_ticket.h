#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "session/context.h"

namespace quillmar {

// The game ticket of one launch, in the game folder from just before the game starts. Until the
// game's watch takes it over, removing it is this holder's job: nothing else would ever remove
// the ticket of a launch that failed before its game ran.
class LaunchTicket {
  public:
    LaunchTicket(std::filesystem::path game_dir, std::string ticket)
        : _game_dir(std::move(game_dir)), _ticket(std::move(ticket)) {}
    ~LaunchTicket();
    LaunchTicket(const LaunchTicket&) = delete;
    LaunchTicket& operator=(const LaunchTicket&) = delete;

    const std::filesystem::path& game_dir() const { return _game_dir; }
    const std::string& ticket() const { return _ticket; }
    // From here on the game's watch removes it.
    void hand_to_game() { _handed = true; }

  private:
    std::filesystem::path _game_dir;
    std::string _ticket;
    bool _handed = false;
};

// Fetches a game ticket and writes it with the auth mod's files into the game folder
// (write_vexom_session, whose failures it passes on).
std::shared_ptr<LaunchTicket> write_launch_ticket(Context& ctx);

}  // namespace quillmar
