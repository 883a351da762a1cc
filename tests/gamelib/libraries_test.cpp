/*
 * Checks which libraries of a version file are chosen for a given system, and the path, address
 * and digest each one gets. Two version fixtures cover the new and the old way of listing natives;
 * short inline files cover cases that are easier to read on the spot. The tests compare Linux and
 * Windows through Environment values, so both are checked on one machine.
 */
#include <gtest/gtest.h>

#include "core/user_error.h"
#include "fixtures.h"
#include "gamelib/libraries.h"

namespace quillmar::gamelib {
namespace {

std::vector<std::string> names(const std::vector<SelectedLibrary>& libraries) {
    std::vector<std::string> out;
    for (const auto& library : libraries)
        out.push_back(library.name);
    return out;
}

// Returns a reference into the given list, so the list has to outlive it. A name that wasn't
// selected throws, which fails the test with that name in the message.
const SelectedLibrary& named(const std::vector<SelectedLibrary>& libraries, const std::string& name) {
    for (const auto& library : libraries)
        if (library.name == name)
            return library;
    throw std::runtime_error("not selected: " + name);
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// In the new style each native jar is an entry of its own whose rules name a system. The rules go
// by system and not by processor: Linux gets both the x86_64 and the aarch_64 netty jar, and
// Windows gets the x86 and arm64 LWJGL jars too.
TEST(Libraries, NewStyleNativesAreOrdinaryLibrariesPickedByRules) {
    const Json version = test::fixture_json("minecraft/versions/1.20.1.json");
    const auto on_linux = select_libraries(version, Environment::for_linux(), "https://libraries.example");
    const auto on_windows =
        select_libraries(version, Environment::for_windows(), "https://libraries.example");
    EXPECT_TRUE(contains(names(on_linux), "org.lwjgl:lwjgl:3.3.1:natives-linux"));
    EXPECT_TRUE(contains(names(on_linux), "io.netty:netty-transport-native-epoll:4.1.82.Final:linux-x86_64"));
    EXPECT_TRUE(
        contains(names(on_linux), "io.netty:netty-transport-native-epoll:4.1.82.Final:linux-aarch_64"));
    EXPECT_FALSE(contains(names(on_linux), "org.lwjgl:lwjgl:3.3.1:natives-windows"));
    for (const char* windows :
         {"org.lwjgl:lwjgl:3.3.1:natives-windows", "org.lwjgl:lwjgl:3.3.1:natives-windows-x86",
          "org.lwjgl:lwjgl:3.3.1:natives-windows-arm64"})
        EXPECT_TRUE(contains(names(on_windows), windows)) << windows;
    for (const auto& library : on_linux) {
        // These natives are ordinary classpath jars, so the native field, meant for jars to
        // unpack, stays empty.
        EXPECT_FALSE(library.native.has_value()) << library.name;
        // Stops here when there is no artifact, as the next line reads through the optional.
        ASSERT_TRUE(library.artifact.has_value()) << library.name;
        // A SHA-1 written in hex has 40 digits.
        EXPECT_EQ(library.artifact->sha1.size(), 40u) << library.name;
    }
    const auto& natives = named(on_linux, "org.lwjgl:lwjgl:3.3.1:natives-linux").artifact.value();
    EXPECT_EQ(natives.path, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar");
    EXPECT_TRUE(natives.url.starts_with("https://")) << natives.url;
    EXPECT_TRUE(natives.url.ends_with("/" + natives.path)) << "the address the version file names";
}

// In the old style one entry carries a natives map from system to classifier, and the chosen jar
// lands in the native field, apart from the artifact. An entry may have both, like lwjgl-platform,
// or only the native, like jinput-platform.
TEST(Libraries, OldStyleNativesComeFromTheClassifierOfThisSystem) {
    const Json version = test::fixture_json("minecraft/versions/1.12.2.json");
    const auto on_linux = select_libraries(version, Environment::for_linux(), {});
    const auto on_windows = select_libraries(version, Environment::for_windows(), {});

    // Twice in the file with other rules: 2.9.4 everywhere but macOS.
    EXPECT_TRUE(contains(names(on_linux), "org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209"));
    // The entry whose rules don't fit is left out altogether, so two versions of LWJGL never meet
    // on the Linux classpath.
    EXPECT_FALSE(contains(names(on_linux), "org.lwjgl.lwjgl:lwjgl:2.9.2-nightly-20140822"));

    const auto& platform = named(on_linux, "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209");
    ASSERT_TRUE(platform.native.has_value());
    EXPECT_EQ(platform.native->path,
              "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
              "lwjgl-platform-2.9.4-nightly-20150209-natives-linux.jar");
    // The exclude list travels with the library, because unpacking needs it later.
    EXPECT_EQ(platform.extract_exclude, std::vector<std::string>{"META-INF/"});
    EXPECT_TRUE(platform.artifact.has_value()) << "its plain jar stays on the classpath";
    // The same entry gives another file on Windows: just the classifier at the end of the path
    // differs.
    EXPECT_EQ(named(on_windows, "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209").native->path,
              "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
              "lwjgl-platform-2.9.4-nightly-20150209-natives-windows.jar");

    const auto& jinput = named(on_linux, "net.java.jinput:jinput-platform:2.0.5");
    EXPECT_FALSE(jinput.artifact.has_value()) << "only natives, nothing for the classpath";
    ASSERT_TRUE(jinput.native.has_value());
    EXPECT_EQ(jinput.native->sha1.size(), 40u);
}

// The legacy cases of 1.7.10/1.8.9, inline: "${arch}" in the classifier, and a natives map
// naming a classifier nobody published.
TEST(Libraries, ArchInClassifierAndMissingClassifier) {
    const Json version = Json::parse(R"({"libraries": [
      {"name": "tv.twitch:twitch-platform:5.16", "natives": {"linux": "natives-linux", "windows": "natives-windows-${arch}"},
       "downloads": {"classifiers": {
         "natives-windows-32": {"path": "tv/twitch/twitch-platform/5.16/twitch-platform-5.16-natives-windows-32.jar",
                                "sha1": "1111111111111111111111111111111111111111", "size": 1, "url": "https://x/32.jar"},
         "natives-windows-64": {"path": "tv/twitch/twitch-platform/5.16/twitch-platform-5.16-natives-windows-64.jar",
                                "sha1": "2222222222222222222222222222222222222222", "size": 2, "url": "https://x/64.jar"}}}}]})");
    // "${arch}" stands for 64 or 32 here: the default Windows environment turns the classifier
    // into natives-windows-64, and "x86" turns it into natives-windows-32.
    EXPECT_EQ(select_libraries(version, Environment::for_windows(), {}).at(0).native->url,
              "https://x/64.jar");
    EXPECT_EQ(select_libraries(version, Environment::for_windows("x86"), {}).at(0).native->url,
              "https://x/32.jar");
    // Linux maps to "natives-linux", which isn't among the classifiers. The entry has no artifact
    // either, so nothing is left to select and it disappears without an error.
    EXPECT_TRUE(select_libraries(version, Environment::for_linux(), {}).empty());
}

// The two entries differ only in version. The earlier one stays and the later one is dropped, so a
// version file that puts its own libraries before its parent's decides which version is used; with
// both, two copies of the same classes would be on the classpath.
TEST(Libraries, ChildEntryWinsOverTheSameLibraryLater) {
    const Json version = Json::parse(R"({"libraries": [
      {"name": "org.ow2.asm:asm:9.9.1", "downloads": {"artifact": {"path": "org/ow2/asm/asm/9.9.1/asm-9.9.1.jar",
        "sha1": "1111111111111111111111111111111111111111", "size": 1, "url": "https://forge/asm.jar"}}},
      {"name": "org.ow2.asm:asm:9.3", "downloads": {"artifact": {"path": "org/ow2/asm/asm/9.3/asm-9.3.jar",
        "sha1": "2222222222222222222222222222222222222222", "size": 1, "url": "https://mojang/asm.jar"}}}]})");
    const auto selected = select_libraries(version, Environment::for_linux(), {});
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].name, "org.ow2.asm:asm:9.9.1");
}

// Three entries that leave something out. The first has a name alone and goes under the given
// base; the second brings its own maven; the third has a full address but no path.
TEST(Libraries, NameOnlyEntriesResolveAgainstTheirMavenOrTheLibrariesBase) {
    const Json version = Json::parse(R"({"libraries": [
      {"name": "a.b:plain:1"}, {"name": "a.b:own:2", "url": "https://maven.example/"},
      {"name": "a.b:nopath:3", "downloads": {"artifact": {"url": "https://x/nopath.jar",
        "sha1": "1111111111111111111111111111111111111111", "size": 5}}}]})");
    const auto selected = select_libraries(version, Environment::for_linux(), "https://libraries.example");
    // The checks below go by index, so the count has to be right first; the result keeps the order
    // of the file.
    ASSERT_EQ(selected.size(), 3u);
    // a.b:plain:1 becomes a/b/plain/1/plain-1.jar below the base.
    EXPECT_EQ(selected[0].artifact->url, "https://libraries.example/a/b/plain/1/plain-1.jar");
    EXPECT_TRUE(selected[0].artifact->sha1.empty()) << "to be read from the maven's .sha1";
    // This maven address ends in a slash and the base above doesn't; both join with exactly one.
    EXPECT_EQ(selected[1].artifact->url, "https://maven.example/a/b/own/2/own-2.jar");
    EXPECT_EQ(selected[2].artifact->path, "a/b/nopath/3/nopath-3.jar") << "derived from the name";
}

// The path of a library decides where its download is written. A relative climb, an absolute path
// and a climb hidden in the name itself are all refused, and with an error for the whole
// selection, not by skipping the entry.
TEST(Libraries, PathsThatLeaveTheLibrariesFolderAreRefused) {
    for (const char* entry :
         {R"({"name": "a:b:1", "downloads": {"artifact": {"path": "../../evil.jar", "url": "https://x"}}})",
          R"({"name": "a:b:1", "downloads": {"artifact": {"path": "/etc/evil.jar", "url": "https://x"}}})",
          R"({"name": "../..:b:1"})"}) {
        // Makes {"libraries": [entry]}; the explicit array keeps a single entry a list.
        const Json version = {{"libraries", Json::array({Json::parse(entry)})}};
        EXPECT_THROW(select_libraries(version, Environment::for_linux(), {}), UserError) << entry;
    }
}

}  // namespace
}  // namespace quillmar::gamelib
