/*
 * Checks the translation of maven coordinates, group:artifact:version with an optional classifier
 * and @extension, into paths below the libraries folder, and the key that tells whether two names
 * mean the same library. Refused names are tried on both functions, since they report failure
 * differently.
 */
#include <gtest/gtest.h>

#include "core/user_error.h"
#include "gamelib/maven_name.h"

namespace quillmar::gamelib {
namespace {

struct NamePath {
    const char* name;
    const char* path;
};

// The pairs of Mojang's and Forge's own files.
TEST(MavenName, PathsOfRealCoordinates) {
    // Dots become folders in the group alone: "com.mojang" turns into com/mojang, while the dots
    // of 4.0.43 stay. A classifier follows the version in the file name, and @zip or @txt replaces
    // the usual jar ending.
    const NamePath cases[] = {
        {"com.mojang:authlib:4.0.43", "com/mojang/authlib/4.0.43/authlib-4.0.43.jar"},
        {"org.lwjgl:lwjgl:3.3.1:natives-windows", "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"},
        {"net.minecraftforge:mergetool:1.1.5:api",
         "net/minecraftforge/mergetool/1.1.5/mergetool-1.1.5-api.jar"},
        {"net.minecraftforge:ForgeAutoRenamingTool:0.1.22:all",
         "net/minecraftforge/ForgeAutoRenamingTool/0.1.22/ForgeAutoRenamingTool-0.1.22-all.jar"},
        {"de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412@zip",
         "de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/mcp_config-1.20.1-20230612.114412.zip"},
        {"de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412:mappings-merged@txt",
         "de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/"
         "mcp_config-1.20.1-20230612.114412-mappings-merged.txt"},
        {"net.minecraft:client:1.20.1-20230612.114412:slim",
         "net/minecraft/client/1.20.1-20230612.114412/client-1.20.1-20230612.114412-slim.jar"},
        {"net.minecraftforge:forge:1.20.1-47.4.20:client",
         "net/minecraftforge/forge/1.20.1-47.4.20/forge-1.20.1-47.4.20-client.jar"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(maven_path(name), path) << name;
}

// Two versions of one library share a key. The classifier and the extension stay in it, so a
// natives jar doesn't push out the plain jar of the same library.
TEST(MavenName, LibraryKeyLeavesTheVersionOut) {
    EXPECT_EQ(parse_maven_name("org.lwjgl:lwjgl:3.3.1:natives-linux")->library_key(),
              "org.lwjgl:lwjgl:natives-linux@jar");
    EXPECT_EQ(parse_maven_name("org.lwjgl:lwjgl:3.3.1")->library_key(), "org.lwjgl:lwjgl@jar");
    EXPECT_EQ(parse_maven_name("a.b:c:1@zip")->library_key(), "a.b:c@zip");
}

// Coordinates come from downloaded files: none may reach outside libraries/.
TEST(MavenName, RefusesNamesThatAreNotCoordinatesOrStepOut) {
    // Too few or too many parts, empty parts, ".." in any position, either kind of slash, a line
    // break, and an extension that is empty, stepping out or given twice.
    const char* bad[] = {
        "",         "a:b",      "a:b:c:d:e", "a::1",      "..:b:1",  "a:..:1",
        "a:b:..",   "a:b:1:..", "a..b:c:1",  ".a:c:1",    "a:b/c:1", "a:b:1/..",
        "a:b\\c:1", "a:b:1@",   "a:b:1@..",  "a:b:1@x/y", "a:b:1\n", "a:b:1@zip@x",
    };
    for (const char* name : bad) {
        // parse_maven_name answers nullopt, for callers that can go on; maven_path throws, because
        // it has no path to give.
        EXPECT_FALSE(parse_maven_name(name).has_value()) << name;
        EXPECT_THROW(maven_path(name), UserError) << name;
    }
}

}  // namespace
}  // namespace quillmar::gamelib
