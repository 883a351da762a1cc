#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/launch_options.h"
#include "gamelib/progress.h"
#include "gamelib/version_store.h"

namespace quillmar::gamelib {

// The game-installation library as the launcher uses it. Tests of its callers substitute
// their own.
class GameLibrary {
  public:
    virtual ~GameLibrary() = default;

    virtual std::vector<InstalledVersion> installed_versions(const std::filesystem::path& game_dir) = 0;
    // Whether Forge's maven lists the id ("1.20.1-47.4.20"); a network failure throws.
    virtual bool can_install_forge(const std::string& install_id) = 0;
    virtual void install_forge(const std::string& install_id, const std::filesystem::path& game_dir,
                               const std::filesystem::path& java, const ProgressCallbacks& progress) = 0;
    // The argument list that starts an installed version, Java first.
    virtual std::vector<std::string> build_command(const std::string& version_id,
                                                   const LaunchOptions& options) = 0;
};

}  // namespace quillmar::gamelib
