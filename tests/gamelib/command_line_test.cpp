/*
 * Checks the complete game command line built from version files, launch options, an environment
 * and a file check. Three tests compare the whole result with golden files; the others pick out
 * single arguments, using after() for flag values and split() for path lists. The file check is
 * passed in as a function, so no game files need to exist, and a test can declare one path
 * missing. Version data comes from fixtures or inline JSON.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "core/user_error.h"
#include "fixtures.h"
#include "gamelib/command_line.h"
#include "gamelib/version_merge.h"

namespace quillmar::gamelib {
namespace {

// The two roots differ in separator, and the Windows one has a non-ASCII user name, so the golden
// files also cover how such paths are written.
const char* LINUX_GAME = "/home/player/Quillmar/game";
const char* WINDOWS_GAME = "C:\\Users\\Игрок\\AppData\\Roaming\\Quillmar\\game";

// Fixed values keep the golden files reproducible; only the folder, the Java path and the
// resolution switch vary. Width and height are set even when the switch is off, so a test can tell
// that the switch decides and not the presence of values.
LaunchOptions options(const std::string& game_dir, const std::string& java, bool resolution) {
    LaunchOptions o;
    o.player_name = "Steve";
    o.player_uuid = "5627dd98-e6be-3c21-b8a8-e92344183641";
    o.access_token = "session-token";
    o.launcher_name = "Quillmar";
    o.launcher_version = "1.8.74";
    o.game_directory = game_dir;
    o.java_executable = java;
    o.jvm_arguments = {"-Xms6144M", "-Xmx6144M"};
    o.custom_resolution = resolution;
    o.resolution_width = "1280";
    o.resolution_height = "720";
    return o;
}

// The vanilla version is the base and Forge's version file is laid over it. The result carries
// Forge's id, which the tests below find in --version and in the client jar's name.
Json forge_merged() {
    return merge_versions(test::fixture_json("minecraft/versions/1.20.1.json"),
                          test::fixture_json("forge/1.20.1-47.4.20/version.json"));
}

// Lets the builder run without an installed game; the tests for missing files pass their own check
// instead.
const FileCheck EVERY_FILE_EXISTS = [](const std::string&) { return true; };

std::string joined_lines(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments)
        text += argument + "\n";
    return text;
}

// One argument per line. QUILLMAR_UPDATE_GOLDEN=1 rewrites the file instead (then review it).
void expect_golden(const std::vector<std::string>& arguments, const std::string& name) {
    const std::string actual = joined_lines(arguments);
    if (std::getenv("QUILLMAR_UPDATE_GOLDEN")) {
        // Binary mode keeps line ends as they are on each platform. The temporary stream closes at
        // the end of the statement, so the file is complete before the skip.
        std::ofstream(test::fixture_path("gamelib/" + name), std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << name;
    }
    EXPECT_EQ(actual, test::fixture_text("gamelib/" + name)) << name;
}

// Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty part. The
// size checks below would therefore notice a doubled or trailing separator.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Looks at the first occurrence of the flag only. A missing flag and a flag in last place both
// give an empty string, so an empty result does not prove that the flag is absent.
std::string after(const std::vector<std::string>& arguments, const std::string& flag) {
    auto found = std::find(arguments.begin(), arguments.end(), flag);
    return found == arguments.end() || found + 1 == arguments.end() ? std::string() : *(found + 1);
}

TEST(CommandLine, ForgeOnLinuxGolden) {
    expect_golden(build_command_line(forge_merged(), options(LINUX_GAME, "/opt/jre17/bin/java", true),
                                     Environment::for_linux(), EVERY_FILE_EXISTS),
                  "forge-1.20.1-linux.args");
}

TEST(CommandLine, ForgeOnWindowsGolden) {
    expect_golden(build_command_line(forge_merged(),
                                     options(WINDOWS_GAME,
                                             "C:\\Users\\Игрок\\AppData\\Roaming\\Quillmar\\runtime\\"
                                             "jdk-17.0.13+11-jre\\bin\\javaw.exe",
                                             true),
                                     Environment::for_windows(), EVERY_FILE_EXISTS),
                  "forge-1.20.1-windows.args");
}

// This version still uses the older single-string form of game arguments, so it takes another way
// through the builder than the Forge cases.
TEST(CommandLine, LegacyFormWithOldNativesGolden) {
    expect_golden(build_command_line(test::fixture_json("minecraft/versions/1.12.2.json"),
                                     options(LINUX_GAME, "/opt/jre8/bin/java", true),
                                     Environment::for_linux(), EVERY_FILE_EXISTS),
                  "legacy-1.12.2-linux.args");
}

TEST(CommandLine, ForgeShapeOnWindows) {
    const auto arguments = build_command_line(forge_merged(), options(WINDOWS_GAME, "javaw.exe", false),
                                              Environment::for_windows(), EVERY_FILE_EXISTS);
    const std::string libraries = std::string(WINDOWS_GAME) + "\\libraries";

    // Module path entries have forward slashes after the library root, while the classpath entries
    // below use backslashes throughout. Both spellings are expected as they are.
    const auto module_path = split(after(arguments, "-p"), ';');
    ASSERT_EQ(module_path.size(), 8u);
    EXPECT_EQ(module_path[0], libraries + "/cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar");
    EXPECT_EQ(module_path[7],
              libraries + "/net/minecraftforge/JarJarFileSystems/0.3.19/JarJarFileSystems-0.3.19.jar");

    const auto classpath = split(after(arguments, "-cp"), ';');
    // The expected count is worked out from the vanilla file instead of being fixed as one total.
    // A library without rules is passed on as null JSON, and each allowed one adds 1. With 64 of
    // them the classpath has 29 + 64 + 1 = 94 entries.
    size_t for_windows = 0;
    const Json vanilla = test::fixture_json("minecraft/versions/1.20.1.json");
    for (const auto& library : vanilla["libraries"])
        for_windows += rules_allow(library.value("rules", Json()), Environment::for_windows());
    EXPECT_EQ(for_windows, 64u);
    EXPECT_EQ(classpath.size(), 29 + for_windows + 1)
        << "Forge's libraries, Mojang's Windows ones, the client jar";
    // A set drops repeats, so equal sizes mean that no entry occurs twice.
    EXPECT_EQ(std::set<std::string>(classpath.begin(), classpath.end()).size(), classpath.size())
        << "each once";
    EXPECT_EQ(classpath.front(),
              libraries + "\\cpw\\mods\\securejarhandler\\2.1.10\\securejarhandler-2.1.10.jar");
    EXPECT_EQ(classpath.back(),
              std::string(WINDOWS_GAME) + "\\versions\\1.20.1-forge-47.4.20\\1.20.1-forge-47.4.20.jar");
    for (const auto& entry : classpath)
        EXPECT_EQ(entry.find("natives-linux"), std::string::npos) << entry;

    // The main class divides JVM arguments from game arguments. The one just before it must be the
    // log configuration, which fixes that as the last JVM argument.
    auto main_class =
        std::find(arguments.begin(), arguments.end(), "cpw.mods.bootstraplauncher.BootstrapLauncher");
    ASSERT_NE(main_class, arguments.end());
    EXPECT_EQ(*(main_class - 1), "-Dlog4j.configurationFile=" + std::string(WINDOWS_GAME) +
                                     "\\assets\\log_configs\\client-1.12.xml");
    EXPECT_EQ(after(arguments, "--launchTarget"), "forgeclient");
    EXPECT_EQ(after(arguments, "--version"), "1.20.1-forge-47.4.20");
    EXPECT_EQ(after(arguments, "--assetIndex"), "5");
    // Searches for the flag itself, because after() would also return an empty string for a flag
    // without a value.
    EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "--width"), arguments.end())
        << "no resolution without the feature";
    // Only the end of the list matters here: the client jar must be named after the merged id, as
    // it is on the classpath.
    auto ignore_list = std::find_if(arguments.begin(), arguments.end(),
                                    [](const std::string& a) { return a.starts_with("-DignoreList="); });
    ASSERT_NE(ignore_list, arguments.end());
    EXPECT_TRUE(ignore_list->ends_with(",1.20.1-forge-47.4.20.jar")) << *ignore_list;
    EXPECT_NE(
        std::find(arguments.begin(), arguments.end(),
                  "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"),
        arguments.end());
    EXPECT_EQ(std::find(arguments.begin(), arguments.end(), "-Xss1M"), arguments.end());
}

// Covers the newer argument lists and the older single string with the switch off and on. Off
// expects the empty string that after() gives for a missing flag, although the options still hold
// 1280 and 720.
TEST(CommandLine, ResolutionOnlyWithTheFeatureInBothForms) {
    for (const char* fixture : {"minecraft/versions/1.20.1.json", "minecraft/versions/1.12.2.json"}) {
        const Json version = test::fixture_json(fixture);
        for (bool resolution : {false, true}) {
            const auto arguments = build_command_line(version, options(LINUX_GAME, "java", resolution),
                                                      Environment::for_linux(), EVERY_FILE_EXISTS);
            EXPECT_EQ(after(arguments, "--width"), resolution ? "1280" : "") << fixture;
            EXPECT_EQ(after(arguments, "--height"), resolution ? "720" : "") << fixture;
        }
    }
}

TEST(CommandLine, AMissingFileIsNamed) {
    const std::string missing =
        std::string(LINUX_GAME) + "/libraries/cpw/mods/modlauncher/10.0.9/modlauncher-10.0.9.jar";
    // Recording each path asked about shows where the builder stopped: the missing file must be
    // the last one checked, so the first gap ends the run.
    std::vector<std::string> checked;
    try {
        build_command_line(forge_merged(), options(LINUX_GAME, "java", false), Environment::for_linux(),
                           [&](const std::string& path) {
                               checked.push_back(path);
                               return path != missing;
                           });
        // FAIL returns from the test and throws nothing, so the handler below cannot mistake it
        // for the expected error.
        FAIL() << "no error";
    } catch (const UserError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    EXPECT_EQ(checked.back(), missing);
}

// The log configuration is neither a library nor the client jar, so this shows that the file check
// reaches beyond the classpath.
TEST(CommandLine, TheLogConfigurationMustBeThereToo) {
    const std::string log = std::string(LINUX_GAME) + "/assets/log_configs/client-1.12.xml";
    EXPECT_THROW(
        build_command_line(forge_merged(), options(LINUX_GAME, "java", false), Environment::for_linux(),
                           [&](const std::string& path) { return path != log; }),
        UserError);
}

TEST(CommandLine, UnknownPlaceholdersStayAndValuesWithBlanksStayWhole) {
    // The folder "/home/a b/game" must arrive as one argument, so the string has to be cut at
    // blanks before values are put in. A placeholder without a value is passed on literally
    // instead of becoming empty.
    const Json version = Json::parse(R"({"id": "x", "mainClass": "M", "type": "release",
        "minecraftArguments": "--gameDir ${game_directory} --odd ${no_such_thing}"})");
    const auto arguments = build_command_line(version, options("/home/a b/game", "java", false),
                                              Environment::for_linux(), EVERY_FILE_EXISTS);
    EXPECT_EQ(after(arguments, "--gameDir"), "/home/a b/game");
    EXPECT_EQ(after(arguments, "--odd"), "${no_such_thing}");
}

}  // namespace
}  // namespace quillmar::gamelib
