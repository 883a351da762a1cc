// The game-installation library on Windows: vanilla and Forge installed from the stand-in (the
// installer's processors run through the runtime's javaw.exe) up to the command line that starts
// the game: javaw.exe first, the class path joined with ';', the natives folder made, and the
// creation flags that keep a console window away.
#include <gtest/gtest.h>

#include "core/paths.h"
#include "gamelib/library.h"
#include "launch/game_command.h"
#include "windows_fixture.h"

namespace quillmar::test {
namespace {

namespace fs = std::filesystem;

// The id under which the version is installed, with "-forge-" between the two numbers;
// install_forge takes the same pair as "1.20.1-47.4.20".
constexpr const char* FORGE_VERSION = "1.20.1-forge-47.4.20";

// Keeps empty pieces, so the result holds at least one element: "a;;b" gives "a", "" and "b". An
// empty class path entry therefore reaches the file check below instead of vanishing.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

TEST_F(WindowsTest, InstallsVanillaAndForgeUpToTheCommandLine) {
    const fs::path game = user / "AppData/Roaming/Quillmar/game";
    const fs::path java = user / "AppData/Roaming/Quillmar/runtime/temurin-17/bin/javaw.exe";
    fs::create_directories(java.parent_path());
    fs::copy_file(fake_java(), java);
    fs::copy_file(fake_java(), java.parent_path() / "java.exe");

    gamelib::Library library(http, gamelib::Endpoints::from_build_settings());
    std::vector<std::string> statuses;
    const gamelib::ProgressCallbacks progress{[&](const std::string& text) { statuses.push_back(text); }, {}};
    library.install_forge("1.20.1-47.4.20", game, java, progress);
    const auto installed = library.installed_versions(game);
    // The one call for Forge leaves two versions, the vanilla one first. The size is asserted
    // because the next lines index into the list.
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].id, "1.20.1");
    EXPECT_EQ(installed[1].id, FORGE_VERSION);

    gamelib::LaunchOptions options;
    options.player_name = "Steve";
    options.player_uuid = "5627dd98-e6be-3c21-b8a8-e92344183641";
    options.access_token = "token";
    options.launcher_name = "Quillmar";
    options.launcher_version = "1.8.74";
    options.game_directory = game;
    options.java_executable = java;
    options.jvm_arguments = {"-Xms2048M", "-Xmx2048M"};
    const auto command = library.build_command(FORGE_VERSION, options);

    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command.front(), path_utf8(java));
    EXPECT_TRUE(fs::is_directory(game / "versions" / FORGE_VERSION / "natives"));
    const auto cp = std::find(command.begin(), command.end(), "-cp");
    ASSERT_NE(cp, command.end());
    // If "-cp" were the last argument, there would be no class path behind it to read.
    ASSERT_NE(cp + 1, command.end());
    const auto entries = split(*(cp + 1), ';');
    // Were the entries joined with another separator, split would return a single piece and fail
    // here.
    EXPECT_GT(entries.size(), 5u);
    for (const auto& entry : entries) {
        // The search starts at index 2 to pass over the drive's colon: in "C:\libs\a.jar" it
        // stands at index 1. A colon further on would mean two paths run together.
        EXPECT_EQ(entry.find(':', 2), std::string::npos) << "one entry per ';': " << entry;
        EXPECT_TRUE(fs::is_regular_file(u8path(entry))) << entry;
    }
    for (const auto& argument : command) {
        // The prefix is 20 characters long, so substr(20) is the bare folder.
        if (argument.starts_with("-Djava.library.path="))
            EXPECT_EQ(u8path(argument.substr(20)), game / "versions" / FORGE_VERSION / "natives");
    }
    // The two calls differ only in the program's name: javaw.exe gets the no-window flag as well,
    // java.exe the process group alone.
    EXPECT_EQ(game_creation_flags(java, true), WIN_CREATE_NO_WINDOW | WIN_CREATE_NEW_PROCESS_GROUP);
    EXPECT_EQ(game_creation_flags(java.parent_path() / "java.exe", true), WIN_CREATE_NEW_PROCESS_GROUP);
}

}  // namespace
}  // namespace quillmar::test
