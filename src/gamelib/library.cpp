#include "gamelib/library.h"

#include <algorithm>

#include "core/paths.h"
#include "gamelib/command_line.h"
#include "gamelib/forge_install.h"
#include "gamelib/forge_versions.h"
#include "gamelib/game_layout.h"
#include "gamelib/natives.h"
#include "gamelib/vanilla_install.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

std::vector<InstalledVersion> Library::installed_versions(const fs::path& game_dir) {
    return list_installed_versions(game_dir);
}

bool Library::can_install_forge(const std::string& install_id) {
    if (!is_safe_version_id(install_id))
        return false;
    Downloader downloads(_http, _parallel, _stop);
    const auto listed =
        maven_metadata_versions(downloads.fetch_text(_endpoints.forge_maven + "/" + FORGE_METADATA_PATH));
    return std::find(listed.begin(), listed.end(), install_id) != listed.end();
}

void Library::install_forge(const std::string& install_id, const fs::path& game_dir, const fs::path& java,
                            const ProgressCallbacks& progress) {
    Reporter reporter(progress);
    Downloader downloads(_http, _parallel, _stop);
    const Environment environment = Environment::host();
    gamelib::install_forge({_http, _endpoints, environment, downloads, reporter}, install_id, game_dir, java);
}

void Library::install_vanilla(const std::string& version_id, const fs::path& game_dir,
                              const ProgressCallbacks& progress) {
    Reporter reporter(progress);
    Downloader downloads(_http, _parallel, _stop);
    const Environment environment = Environment::host();
    gamelib::install_vanilla({_http, _endpoints, environment, downloads, reporter}, version_id, game_dir);
    reporter.status("Minecraft " + version_id + " установлен");
}

std::uint64_t Library::vanilla_bytes_to_write(const std::string& version_id, const fs::path& game_dir) {
    const ProgressCallbacks silent;
    Reporter reporter(silent);
    Downloader downloads(_http, _parallel, _stop);
    const Environment environment = Environment::host();
    return gamelib::vanilla_bytes_to_write({_http, _endpoints, environment, downloads, reporter}, version_id,
                                           game_dir);
}

DownloadStats Library::repair_forge(const std::string& install_id, const fs::path& game_dir,
                                    const fs::path& java, const ProgressCallbacks& progress) {
    Reporter reporter(progress);
    Downloader downloads(_http, _parallel, _stop);
    const Environment environment = Environment::host();
    gamelib::install_forge({_http, _endpoints, environment, downloads, reporter}, install_id, game_dir, java);
    return downloads.totals();
}

std::vector<std::string> Library::build_command(const std::string& version_id, const LaunchOptions& options) {
    const Json version = load_merged_version(options.game_directory, version_id);
    const Environment environment = Environment::host();
    LaunchOptions resolved = options;
    if (resolved.natives_directory.empty())
        resolved.natives_directory = u8path(GameLayout(options.game_directory).natives(version_id));
    prepare_natives(version, options.game_directory, resolved.natives_directory, environment);
    return build_command_line(version, resolved, environment,
                              [](const std::string& path) { return fs::is_regular_file(u8path(path)); });
}

}  // namespace quillmar::gamelib
