#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "provision/provision_sink.h"

namespace quillmar {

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
    std::function<void(const std::string& java)> launch_game;  // returns once the game process exists
    // Told just before the launch: from there on a stop no longer ends the run. May be empty.
    std::function<void()> launching;
    // Removes what a stopped run kept to resume from, while the game folder is still claimed. May
    // be empty.
    std::function<void()> discard_partial;
};

inline constexpr const char* PLAY_STOPPED = "Запуск отменён.";

// Claims the game folder, runs the steps in order, announcing each on the sink, and ends with
// "Игра запущена.". The first failure ends the run: it propagates unchanged and later steps
// don't run. A stop asked for before the launch ends the run with UserError(PLAY_STOPPED): the
// running step abandons its transfer, unpack or child process, its temporaries go, and then
// discard_partial runs, whatever the step's own failure was.
void play_worker(const PlaySteps& steps, ProvisionSink& sink, std::stop_token stop = {});

// What the player is told of a failure: the launcher's sentence, or the HTTP client's or the
// file system's own text.
std::string failure_text(const std::exception_ptr& failure);

}  // namespace quillmar
