#include "install_fixture.h"

namespace quillmar::test {

size_t GameInstallTest::game_requests() {
    size_t total = 0;
    for (const auto& [path, bytes] : server.game().files)
        total += requests_to(path) + requests_to(path + ".sha1");
    return total;
}

std::filesystem::path GameInstallTest::library_file(const std::string& maven_path) const {
    return game.path() / "libraries" / maven_path;
}

std::string GameInstallTest::served_library(const std::string& maven_path) const {
    // Mojang's prefix is tried first, so a library served under both comes back with Mojang's
    // path.
    for (const char* prefix : {devserver::MOJANG_LIBRARIES_PREFIX, devserver::FORGE_MAVEN_PREFIX}) {
        const std::string path = std::string(prefix) + "/" + maven_path;
        if (server.game().files.contains(path))
            return path;
    }
    throw std::runtime_error("the stand-in doesn't serve " + maven_path);
}

std::vector<std::string> GameInstallTest::processor_runs() const {
    std::vector<std::string> runs;
    for (const auto& text : statuses)
        if (text.find(": выполняем ") != std::string::npos)
            runs.push_back(text);
    return runs;
}

}  // namespace quillmar::test
