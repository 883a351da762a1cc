#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/library.h"
#include "support/fake_clock.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar::test {

// A stand-in with Mojang's and Forge's servers, the real library pointed at it, an empty game
// folder and the machine's Java.
class GameInstallTest : public StandInTest {
  protected:
    FakeClock clock;
    HttpSession http{clock, server.ca_file().string()};
    gamelib::Library library{http, server.game_endpoints()};
    TempDir game;
    const std::filesystem::path java = QUILLMAR_JAVA;
    std::vector<std::string> statuses;
    std::vector<StepProgress> reports;
    gamelib::ProgressCallbacks progress{[this](const std::string& text) { statuses.push_back(text); },
                                        [this](const StepProgress& step) { reports.push_back(step); }};

    void install_forge() {
        library.install_forge(server.game().forge_install_id, game.path(), java, progress);
    }

    // Requests to any of the game files (or their .sha1) so far.
    size_t game_requests();
    size_t requests_to(const std::string& path) { return server.faults().seen(path).size(); }

    // Under libraries/, for a maven path.
    std::filesystem::path library_file(const std::string& maven_path) const;
    // The request path of a library the stand-in serves, by maven path.
    std::string served_library(const std::string& maven_path) const;
    // Status texts that say a Forge processor ran.
    std::vector<std::string> processor_runs() const;
};

}  // namespace quillmar::test
