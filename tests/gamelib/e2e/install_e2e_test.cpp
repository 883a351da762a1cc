/*
 * Installs vanilla and Forge into a temporary game folder from a local server and checks versions,
 * files, requests and processor runs. A run fetches the installer, installs the vanilla version,
 * then lets the processors build the patched client. The tests repeat this over intact, damaged
 * and tampered input, and look at what remains after a failure. Faults queued on the server are
 * used up in order, so a later install in the same test gets the real files.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/hashing.h"
#include "core/json_file.h"
#include "core/user_error.h"
#include "devserver/zip_writer.h"
#include "gamelib/downloads.h"
#include "gamelib/forge_install.h"
#include "gamelib/jar_reader.h"
#include "install_fixture.h"

namespace quillmar::test {
namespace {

namespace fs = std::filesystem;

// A prefix without an ending: the tests append "-slim.jar" or "-extra.jar" to name two of the
// processor outputs.
const char* CLIENT = "net/minecraft/client/1.20.1-20230612.114412/client-1.20.1-20230612.114412";
const char* PATCHED = "net/minecraftforge/forge/1.20.1-47.4.20/forge-1.20.1-47.4.20-client.jar";

// Keeps the order of the list, so comparisons below also fix that vanilla comes before Forge.
std::vector<std::string> ids(const std::vector<gamelib::InstalledVersion>& versions) {
    std::vector<std::string> out;
    for (const auto& version : versions)
        out.push_back(version.id);
    return out;
}

class ForgeInstall : public GameInstallTest {
  protected:
    // Compares the files on disk with the digests the server's fixture states, independently of
    // what the installer itself verified.
    void expect_outputs_verified() {
        const auto& expected = server.game().processor_outputs;
        EXPECT_EQ(sha1_file(library_file(std::string(CLIENT) + "-slim.jar")), expected.at("MC_SLIM"));
        EXPECT_EQ(sha1_file(library_file(std::string(CLIENT) + "-extra.jar")), expected.at("MC_EXTRA"));
        EXPECT_EQ(sha1_file(library_file(PATCHED)), expected.at("PATCHED"));
    }
};

TEST_F(ForgeInstall, IntoAnEmptyFolderThenASecondTimeWithoutAnyRequest) {
    install_forge();

    EXPECT_EQ(ids(library.installed_versions(game.path())),
              (std::vector<std::string>{"1.20.1", "1.20.1-forge-47.4.20"}));
    expect_outputs_verified();
    EXPECT_EQ(processor_runs().size(), 6u) << "every client step, none of the server's";

    // The Forge version file is the installer's, byte for byte; the client jar is there under
    // the Forge id too.
    const auto installer = fs::path(game.path()) / "libraries/net/minecraftforge/forge/1.20.1-47.4.20" /
                           "forge-1.20.1-47.4.20-installer.jar";
    // Comparing bytes, not parsed JSON, would also reveal a file that was read and written out
    // again.
    EXPECT_EQ(read_file_bytes(game / "versions/1.20.1-forge-47.4.20/1.20.1-forge-47.4.20.json"),
              gamelib::read_jar_entry(installer, "version.json"));
    EXPECT_EQ(sha1_file(game / "versions/1.20.1-forge-47.4.20/1.20.1-forge-47.4.20.jar"),
              sha1_file(game / "versions/1.20.1/1.20.1.jar"));
    // Only this system's natives; the library without an address came out of the installer.
    EXPECT_TRUE(fs::exists(library_file("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar")));
    // Files for another system must not even be requested; checking only the disk would miss a
    // needless download.
    EXPECT_EQ(requests_to(served_library("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-macos.jar")), 0u);
    EXPECT_EQ(requests_to(served_library("com/quillmar/fake/mac-only/1.0/mac-only-1.0.jar")), 0u);
    EXPECT_TRUE(fs::exists(
        library_file("net/minecraftforge/forge/1.20.1-47.4.20/forge-1.20.1-47.4.20-universal.jar")));
    EXPECT_EQ(statuses.front(), "Forge 1.20.1-47.4.20: получаем установщик…");
    EXPECT_EQ(statuses.back(), "Forge 1.20.1-47.4.20 установлен");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().unit, StepProgress::Unit::steps) << "the processors come last";
    EXPECT_EQ(reports.back().done, reports.back().total) << "progress ends full";

    // The request count keeps growing through the test, so the second install is measured against
    // this value.
    const size_t requests_after_first = game_requests();
    statuses.clear();
    install_forge();
    EXPECT_EQ(game_requests(), requests_after_first) << "nothing asked of the network";
    // The first install made six runs, so processor_runs is expected to cover the latest install
    // only.
    EXPECT_TRUE(processor_runs().empty()) << "no step ran again";
    expect_outputs_verified();
}

TEST_F(ForgeInstall, CorruptedFilesAreFoundAndFetchedAgain) {
    install_forge();
    // Three kinds of damage: a vanilla library and a Forge tool with wrong content, and a
    // processor output that is gone. The first two have to be downloaded, the last one rebuilt.
    const std::string vanilla_library = "com/quillmar/fake/gamecore/1.0/gamecore-1.0.jar";
    const std::string forge_tool = "net/minecraftforge/jarsplitter/1.1.4/jarsplitter-1.1.4.jar";
    write_text(library_file(vanilla_library), "corrupted");
    write_text(library_file(forge_tool), "corrupted");
    fs::remove(library_file(std::string(CLIENT) + "-slim.jar"));

    statuses.clear();
    install_forge();
    // Counts include the first install: 1 + 1 = 2 for the damaged files, while an intact one stays
    // at 1.
    EXPECT_EQ(requests_to(served_library(vanilla_library)), 2u);
    EXPECT_EQ(requests_to(served_library(forge_tool)), 2u);
    EXPECT_EQ(requests_to(served_library("com/quillmar/fake/toolargs/1.0/toolargs-1.0.jar")), 1u);
    expect_outputs_verified();
    const auto runs = processor_runs();
    // Two of six steps run again. The size is asserted first because the next checks index into
    // the list.
    ASSERT_EQ(runs.size(), 2u) << "the splitter, whose output was gone, and the renamer after it";
    EXPECT_NE(runs[0].find("net.minecraftforge.jarsplitter.ConsoleTool"), std::string::npos) << runs[0];
    EXPECT_NE(runs[1].find("net.minecraftforge.fart.Main"), std::string::npos) << runs[1];
}

TEST_F(ForgeInstall, AProcessorOutputWithTheWrongDigestFailsTheInstall) {
    // The same installer, but its profile expects another slim jar.
    devserver::ZipEntries entries = server.game().installer_entries;
    // The entries are a copy, so the server's own installer stays unchanged.
    for (auto& [name, bytes] : entries)
        if (name == "install_profile.json") {
            Json profile = Json::parse(bytes);
            // The single quotes mark a literal value in Forge's install profile; the error message
            // below shows the digest without them.
            profile["data"]["MC_SLIM_SHA"]["client"] = "'" + std::string(40, 'f') + "'";
            bytes = profile.dump(4);
        }
    const std::string broken = devserver::make_zip(entries);
    const std::string& path = server.game().installer_path;
    server.faults().push(path, {.body = broken, .content_type = "application/java-archive"});
    // The altered jar gets a matching .sha1, so it passes the download check and the wrong digest
    // is met only when the processor has run.
    server.faults().push(path + ".sha1", {.body = sha1_hex(broken), .content_type = "text/plain"});
    // Only a build without the installer's pin would get as far as its processors.
    gamelib::Endpoints unpinned = server.game_endpoints();
    // With an empty pin the installer's SHA-256 is not enforced, so this altered jar is accepted
    // as far as its processors. The fixture's own library keeps its pin.
    unpinned.forge_installer_sha256.clear();
    gamelib::Library unpinned_library{http, unpinned};

    try {
        unpinned_library.install_forge(server.game().forge_install_id, game.path(), java, progress);
        FAIL() << "installed with a wrong output";
    } catch (const UserError& error) {
        const std::string slim = (game.path() / "libraries" / (std::string(CLIENT) + "-slim.jar")).string();
        // The file named is the correct slim jar: its real digest comes first, then the forty f's
        // that the changed profile demands.
        EXPECT_EQ(std::string(error.what()),
                  "Шаг установки Forge net.minecraftforge.jarsplitter.ConsoleTool создал неверный файл " +
                      slim + ": SHA-1 " + server.game().processor_outputs.at("MC_SLIM") + ", ожидалась " +
                      std::string(40, 'f') + ".");
    }
    // Vanilla was complete before the processors started and stays installed; only the Forge
    // version is withheld.
    EXPECT_EQ(ids(library.installed_versions(game.path())), std::vector<std::string>{"1.20.1"})
        << "Forge is not installed";
    EXPECT_FALSE(fs::exists(library_file(PATCHED))) << "no later step ran";
}

// The maven could be made to vouch for another installer with a .sha1 of its own; the pinned
// SHA-256 refuses it, and nothing of it stays on disk.
TEST_F(ForgeInstall, ATamperedInstallerWithAMatchingSha1IsRefusedByItsPin) {
    // Without a pin the refusal below could not happen, so the precondition is checked first.
    ASSERT_FALSE(server.game_endpoints().forge_installer_sha256.empty());
    devserver::ZipEntries entries = server.game().installer_entries;
    // One extra entry leaves the installer usable but changes its digest.
    entries.push_back({"extra.txt", "not Forge's"});
    const std::string tampered = devserver::make_zip(entries);
    const std::string& path = server.game().installer_path;
    server.faults().push(path, {.body = tampered, .content_type = "application/java-archive"});
    // Jar and digest agree with each other, so the SHA-1 comparison passes and only the pin can
    // refuse them. Both are queued once, which leaves the real files for the install at the end.
    server.faults().push(path + ".sha1", {.body = sha1_hex(tampered), .content_type = "text/plain"});

    try {
        install_forge();
        FAIL() << "installed a tampered installer";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), gamelib::FORGE_INSTALLER_NOT_PINNED);
        EXPECT_EQ(error.kind(), ErrorKind::integrity);
    }
    EXPECT_FALSE(fs::exists(library_file(gamelib::forge_installer_path(server.game().forge_install_id))));
    // Unlike the processor failure above, this one comes before the vanilla install, so the
    // version list is empty.
    EXPECT_TRUE(library.installed_versions(game.path()).empty()) << "nothing installed, not even vanilla";

    install_forge();  // the real one, next time
    EXPECT_EQ(ids(library.installed_versions(game.path())),
              (std::vector<std::string>{"1.20.1", "1.20.1-forge-47.4.20"}));
}

TEST_F(ForgeInstall, AnInstallerThatIsNotTheMavensIsNeverOpened) {
    const std::string& path = server.game().installer_path;
    // Only the jar is replaced, so it disagrees with the real .sha1. It is queued twice because a
    // wrong body is tried once more.
    server.faults().push(path, {.body = "PK-not-the-installer", .content_type = "application/java-archive"},
                         2);
    EXPECT_THROW(install_forge(), UserError);
    EXPECT_TRUE(library.installed_versions(game.path()).empty()) << "nothing installed, not even vanilla";
}

TEST_F(ForgeInstall, MavenListDecidesWhatCanBeInstalled) {
    EXPECT_TRUE(library.can_install_forge("1.20.1-47.4.20"));
    EXPECT_FALSE(library.can_install_forge("1.20.1-47.4.99"));
    // An id shaped like a path is answered with false, like an unknown version, and not with an
    // error.
    EXPECT_FALSE(library.can_install_forge("../../etc"));
    // The list was read successfully above, so the error expected next also requires that each
    // question asks the server again.
    server.faults().push(
        std::string(devserver::FORGE_MAVEN_PREFIX) + "/net/minecraftforge/forge/maven-metadata.xml",
        {.status = 404, .body = "{}"});
    EXPECT_THROW(library.can_install_forge("1.20.1-47.4.20"), UserError) << "a failure is not a no";
}

TEST_F(ForgeInstall, VanillaAloneFromTheManifest) {
    library.install_vanilla("1.20.1", game.path(), progress);
    EXPECT_EQ(ids(library.installed_versions(game.path())), std::vector<std::string>{"1.20.1"});
    // Counted before the next call, which may ask for the manifest again.
    EXPECT_EQ(requests_to(std::string(devserver::MOJANG_META_PREFIX) + "/mc/game/version_manifest_v2.json"),
              1u);
    // A version the manifest does not list ends in an error, not in a silent no.
    EXPECT_THROW(library.install_vanilla("1.99", game.path(), progress), UserError);
}

}  // namespace
}  // namespace quillmar::test
