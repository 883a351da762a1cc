#pragma once

#include <cstdint>

#include "gamelib/downloads.h"
#include "gamelib/endpoints.h"
#include "gamelib/environment.h"
#include "gamelib/game_library.h"
#include "net/http_session.h"

namespace quillmar::gamelib {

// The real library: Mojang's and Forge's servers at `endpoints`, this machine's rules.
class Library : public GameLibrary {
  public:
    // `stop` abandons the downloads of every install.
    Library(HttpSession& http, Endpoints endpoints, int parallel_downloads = DEFAULT_PARALLEL_DOWNLOADS,
            std::stop_token stop = {})
        : _http(http),
          _endpoints(std::move(endpoints)),
          _parallel(parallel_downloads),
          _stop(std::move(stop)) {}

    std::vector<InstalledVersion> installed_versions(const std::filesystem::path& game_dir) override;
    bool can_install_forge(const std::string& install_id) override;
    void install_forge(const std::string& install_id, const std::filesystem::path& game_dir,
                       const std::filesystem::path& java, const ProgressCallbacks& progress) override;
    // Also makes the natives folder and unpacks old-style natives into it.
    std::vector<std::string> build_command(const std::string& version_id,
                                           const LaunchOptions& options) override;

    void install_vanilla(const std::string& version_id, const std::filesystem::path& game_dir,
                         const ProgressCallbacks& progress);
    // What install_vanilla would still write (gamelib::vanilla_bytes_to_write).
    std::uint64_t vanilla_bytes_to_write(const std::string& version_id,
                                         const std::filesystem::path& game_dir);
    // install_forge that reads every file it keeps (none is taken on an earlier install's word) and
    // downloads or makes again those that are wrong or missing; the files it checked and downloaded.
    DownloadStats repair_forge(const std::string& install_id, const std::filesystem::path& game_dir,
                               const std::filesystem::path& java, const ProgressCallbacks& progress);

  private:
    HttpSession& _http;
    Endpoints _endpoints;
    int _parallel;
    std::stop_token _stop;
};

}  // namespace quillmar::gamelib
