/*
 * Checks how the natives folder of a version is filled from jars already in the game folder. A
 * version description picks the jars for a system, put_jar lays down the ones a test wants
 * present, and prepare_natives unpacks them. The target folder is an argument, so each test
 * chooses its own below the temporary game folder.
 */
#include <gtest/gtest.h>

#include "core/json_file.h"
#include "core/user_error.h"
#include "devserver/zip_writer.h"
#include "gamelib/natives.h"
#include "support/temp_dir.h"

namespace quillmar::gamelib {
namespace {

// One old-style entry with a native for Linux and one for Windows, and one new-style entry that is
// an ordinary jar. The tests put down at most the Linux jar of the first, so a lookup of any other
// file would find nothing.
const char* OLD_STYLE = R"({"id": "old", "libraries": [
  {"name": "org.lwjgl.lwjgl:lwjgl-platform:2.9.4", "natives": {"linux": "natives-linux", "windows": "natives-windows"},
   "extract": {"exclude": ["META-INF/"]},
   "downloads": {"classifiers": {
     "natives-linux": {"path": "org/lwjgl/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-linux.jar",
                       "sha1": "1111111111111111111111111111111111111111", "size": 1, "url": "https://x/l.jar"},
     "natives-windows": {"path": "org/lwjgl/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-windows.jar",
                         "sha1": "2222222222222222222222222222222222222222", "size": 1, "url": "https://x/w.jar"}}}},
  {"name": "org.lwjgl:lwjgl:3.3.1:natives-linux", "downloads": {"artifact": {
     "path": "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
     "sha1": "3333333333333333333333333333333333333333", "size": 1, "url": "https://x/n.jar"}}}]})";

class Natives : public testing::Test {
  protected:
    test::TempDir game;
    const Json version = Json::parse(OLD_STYLE);

    // Takes a path relative to the game folder and makes its parent folders, as the game folder
    // starts out empty.
    void put_jar(const std::string& path, const devserver::ZipEntries& entries) {
        std::filesystem::create_directories((game / path).parent_path());
        write_file_atomic(game / path, devserver::make_zip(entries));
    }
};

// Old-style native jars are unpacked for this system only; new-style ones stay jars on the
// classpath (LWJGL unpacks those itself).
TEST_F(Natives, OldStyleJarsAreUnpackedWithoutTheirExcludes) {
    put_jar("libraries/org/lwjgl/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-linux.jar",
            {{"META-INF/MANIFEST.MF", "m"}, {"liblwjgl64.so", "linux native"}});
    const auto natives = game / "versions/old/natives";
    // Neither the Windows jar nor the new-style one exists here, so the call also shows that those
    // two aren't needed on Linux.
    prepare_natives(version, game.path(), natives, Environment::for_linux());
    EXPECT_EQ(test::read_text(natives / "liblwjgl64.so"), "linux native");
    EXPECT_FALSE(std::filesystem::exists(natives / "META-INF"));
    // Counts the entries directly in the folder: liblwjgl64.so and nothing else, so no excluded or
    // foreign file slipped in.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(natives), {}), 1);
}

// No jar is put down, so the Windows native can't be found. The message has to name the file, or
// the player couldn't tell what is missing.
TEST_F(Natives, AMissingNativeJarIsNamed) {
    try {
        prepare_natives(version, game.path(), game / "natives", Environment::for_windows());
        FAIL();
    } catch (const UserError& error) {
        EXPECT_NE(std::string(error.what()).find("lwjgl-platform-2.9.4-natives-windows.jar"),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(Natives, NewStyleVersionsGetAnEmptyFolder) {
    // Hides the fixture's version for this test: without libraries there is nothing to unpack.
    const Json version = Json::parse(R"({"id": "new", "libraries": []})");
    prepare_natives(version, game.path(), game / "versions/new/natives", Environment::for_linux());
    // The folder is made all the same, parents included, so a launch can name it without asking
    // which style the version has.
    EXPECT_TRUE(std::filesystem::is_directory(game / "versions/new/natives"));
}

}  // namespace
}  // namespace quillmar::gamelib
