#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "provision/provision_sink.h"

namespace quillmar {

class LaunchTicket;

// The provisioning steps of one play request, in the order they run.
struct PlaySteps {
    // Held from before Java until the game process exists: another window's play in the same
    // folder would write the same runtime, pack and game files, or start a second game there.
    std::function<std::shared_ptr<void>()> claim_game_folder;
    // Refuses a play the game folder's disk has no room for, before anything is downloaded.
    std::function<void()> check_space;
    std::function<std::string()> ensure_java;  // the Java executable to use
    std::function<void()> ensure_pack;
    std::function<void(const std::string& java)> ensure_forge;
    // The game ticket with the auth mod's files. Its holder removes it again unless launch_game
    // hands it to the game.
    std::function<std::shared_ptr<LaunchTicket>()> write_ticket;
    std::function<void()> ensure_client_options;
    std::function<void()> cleanup_leftover_mods;
    // Returns once the game process exists.
    std::function<void(const std::string& java, const std::shared_ptr<LaunchTicket>& ticket)> launch_game;
    // Told just before the launch: from there on a stop no longer ends the run. May be empty.
    std::function<void()> launching;
    // Removes what a stopped run kept to resume from, while the game folder is still claimed. May
    // be empty.
    std::function<void()> discard_partial;
};

inline constexpr const char* PLAY_STOPPED = "Запуск отменён.";

// Claims the game folder, runs the steps in order, announcing each on the sink, and ends with
// "Игра запущена."; the ticket, the client options and the leftover mods are part of the launch
// ("Запускаем Minecraft…"). The first failure ends the run: it propagates unchanged, later steps
// don't run and a ticket already written goes. A stop asked for before the launch ends the run
// with UserError(PLAY_STOPPED): the running step abandons its transfer, unpack or child process,
// its temporaries go, and then discard_partial runs, whatever the step's own failure was.
void play_worker(const PlaySteps& steps, ProvisionSink& sink, std::stop_token stop = {});

// What the player is told of a failure: the launcher's sentence, or the HTTP client's or the
// file system's own text.
std::string failure_text(const std::exception_ptr& failure);

}  // namespace quillmar
