#include <gtest/gtest.h>

#include "core/paths.h"
#include "core/user_error.h"
#include "install_fixture.h"
#include "platform/process.h"
#include "support/process_helpers.h"

namespace quillmar::test {
namespace {

namespace fs = std::filesystem;

class ForgeLaunch : public GameInstallTest {
  protected:
    gamelib::LaunchOptions options() {
        gamelib::LaunchOptions o;
        o.player_name = "Steve";
        o.player_uuid = "5627dd98-e6be-3c21-b8a8-e92344183641";
        // The blanks show whether a value with spaces stays one argument from the built command to
        // the started process.
        o.access_token = "session token with blanks";
        o.launcher_name = "Quillmar";
        o.launcher_version = "1.8.74";
        o.game_directory = game.path();
        o.java_executable = java;
        o.jvm_arguments = {"-Xms256M", "-Xmx256M"};
        o.custom_resolution = true;
        o.resolution_width = "1280";
        o.resolution_height = "720";
        return o;
    }
};

// The command line the launcher will use starts the fake game through the fake Forge entry
// point, which finds what the processors made; the game records exactly what it was given.
TEST_F(ForgeLaunch, BuiltCommandStartsTheGameWithExactlyThoseArguments) {
    install_forge();
    const auto command = library.build_command("1.20.1-forge-47.4.20", options());
    ASSERT_EQ(command.front(), path_utf8(java));
    EXPECT_TRUE(fs::is_directory(game / "versions/1.20.1-forge-47.4.20/natives"));
    // Has to be there before the start. 7 differs from the 3 of a refused start and from the 1
    // Java gives when it can't launch a class, so it shows the game itself ran and ended.
    write_text(game / "fake-game/exit_code", "7");

    // command.front() is Java itself and goes in as the program, so the arguments begin one
    // element later.
    const auto result = platform::run_captured(
        {java, std::vector<std::string>(command.begin() + 1, command.end()), game.path()},
        std::chrono::seconds(60));
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 7) << result.output;

    EXPECT_EQ(read_lines(game / "fake-game/command.txt"),
              std::vector<std::string>(command.begin() + 1, command.end()));
    const auto log = read_text(game / "logs/latest.log");
    EXPECT_NE(log.find("[main/INFO]: Setting user: Steve"), std::string::npos) << log;
    EXPECT_NE(log.find("Fake Forge 47.4.20 found forge-1.20.1-47.4.20-client.jar"), std::string::npos) << log;
    EXPECT_NE(log.find("[main/FATAL]: Game crashed"), std::string::npos) << log;
}

TEST_F(ForgeLaunch, WithoutThePatchedClientTheFakeForgeRefusesToStart) {
    install_forge();
    // The processors make this jar. build_command still succeeds without it, so here the failure
    // shows up in the started process, as exit code 3 and a message.
    fs::remove(game / "libraries/net/minecraftforge/forge/1.20.1-47.4.20/forge-1.20.1-47.4.20-client.jar");
    const auto command = library.build_command("1.20.1-forge-47.4.20", options());
    const auto result = platform::run_captured(
        {java, std::vector<std::string>(command.begin() + 1, command.end()), game.path()},
        std::chrono::seconds(60));
    EXPECT_EQ(result.exit_code, 3) << result.output;
    EXPECT_NE(result.output.find("missing"), std::string::npos) << result.output;
}

TEST_F(ForgeLaunch, AMissingLibraryIsNamedBeforeAnythingStarts) {
    install_forge();
    const fs::path library_jar = game / "libraries/com/quillmar/fake/gamecore/1.0/gamecore-1.0.jar";
    fs::remove(library_jar);
    // EXPECT_THROW can't look at the message, so the exception is caught by hand: the text has to
    // hold the full path of the missing jar.
    try {
        library.build_command("1.20.1-forge-47.4.20", options());
        FAIL() << "built a command line without a library";
    } catch (const UserError& error) {
        EXPECT_NE(std::string(error.what()).find(path_utf8(library_jar)), std::string::npos) << error.what();
    }
    EXPECT_THROW(library.build_command("1.20.1-forge-47.4.99", options()), UserError) << "not installed";
}

}  // namespace
}  // namespace quillmar::test
