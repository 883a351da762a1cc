/*
 * Builds small zip files in a temporary folder and reads, lists and unpacks them with the jar
 * functions, then checks the manifest parser on plain strings. The jars are real zips made by the
 * dev server's writer, so the tests need no binary fixtures.
 */
#include <gtest/gtest.h>

#include "core/json_file.h"
#include "core/user_error.h"
#include "devserver/zip_writer.h"
#include "gamelib/jar_reader.h"
#include "support/temp_dir.h"

namespace quillmar::gamelib {
namespace {

class JarReader : public testing::Test {
  protected:
    test::TempDir dir;

    // The name is fixed, so a second call in the same test replaces the first jar.
    std::filesystem::path jar(const devserver::ZipEntries& entries) {
        const auto path = dir / "test.jar";
        write_file_atomic(path, devserver::make_zip(entries));
        return path;
    }
};

TEST_F(JarReader, ReadsOneMemberAndListsFiles) {
    const auto path =
        jar({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"}, {"a/b.txt", "bee"}, {"c", ""}});
    EXPECT_EQ(read_jar_entry(path, "a/b.txt"), "bee");
    EXPECT_EQ(read_jar_entry(path, "c"), "");
    // A member that isn't there gives nullopt, while the empty member "c" gives an empty string;
    // callers can tell the two apart.
    EXPECT_EQ(read_jar_entry(path, "missing"), std::nullopt);
    EXPECT_EQ(list_jar_files(path), (std::vector<std::string>{"META-INF/MANIFEST.MF", "a/b.txt", "c"}));
}

// An unreadable or absent jar throws, unlike an absent member of a good jar, which is a normal
// answer.
TEST_F(JarReader, NotAJarIsAnError) {
    test::write_text(dir / "plain.jar", "this is not a zip");
    EXPECT_THROW(read_jar_entry(dir / "plain.jar", "x"), std::runtime_error);
    EXPECT_THROW(read_jar_entry(dir / "absent.jar", "x"), std::runtime_error);
}

TEST_F(JarReader, UnpacksWithExcludes) {
    const auto path =
        jar({{"META-INF/MANIFEST.MF", "m"}, {"liblwjgl.so", "native"}, {"sub/libjinput.so", "jinput"}});
    // The exclude is a prefix of member names: "META-INF/" drops META-INF/MANIFEST.MF, and
    // sub/libjinput.so keeps its subfolder.
    unpack_jar(path, dir / "natives", {"META-INF/"});
    EXPECT_EQ(test::read_text(dir / "natives/liblwjgl.so"), "native");
    EXPECT_EQ(test::read_text(dir / "natives/sub/libjinput.so"), "jinput");
    EXPECT_FALSE(std::filesystem::exists(dir / "natives/META-INF"));
}

// A native jar is a download: a member must not land outside the natives folder, and a bad one
// stops everything before a byte is written.
TEST_F(JarReader, RefusesMembersThatEscapeAndWritesNothing) {
    for (const char* evil :
         {"../escaped.so", "a/../../escaped.so", "/tmp/escaped.so", "C:/escaped.so", "..\\escaped.so"}) {
        // The good member comes first on purpose: unpacking that checked names one by one would
        // already have written good.so when it met the bad one.
        const auto path = jar({{"good.so", "fine"}, {evil, "evil"}});
        const auto target = dir / "natives";
        // Starts each round without the folder, so a file left by an earlier name can't be taken
        // for this one's.
        std::filesystem::remove_all(target);
        EXPECT_THROW(unpack_jar(path, target), UserError) << evil;
        EXPECT_FALSE(std::filesystem::exists(target / "good.so")) << evil;
        EXPECT_FALSE(std::filesystem::exists(dir / "escaped.so")) << evil;
    }
}

TEST(Manifest, MainClassWithContinuationLines) {
    EXPECT_EQ(
        manifest_main_class("Manifest-Version: 1.0\r\nMain-Class: net.minecraftforge.fart.Main\r\n\r\n"),
        "net.minecraftforge.fart.Main");
    // A line that begins with a space continues the one before, less that space: "Con" and
    // "soleTool" join to "ConsoleTool".
    EXPECT_EQ(manifest_main_class(
                  "Manifest-Version: 1.0\nMain-Class: net.minecraftforge.installertools.Con\n soleTool\n"),
              "net.minecraftforge.installertools.ConsoleTool");
    EXPECT_EQ(manifest_main_class("Manifest-Version: 1.0\r\n\r\n"), "");
    // The header name has to match from the start of the line, so "X-Main-Class" doesn't count.
    EXPECT_EQ(manifest_main_class("X-Main-Class: a\n"), "");
}

}  // namespace
}  // namespace quillmar::gamelib
