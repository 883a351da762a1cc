/*
 * Checks the decisions ensure_forge takes, using a scripted game library that logs each call as a
 * line of text and a sink that records what is shown to the player. The step first asks for the
 * installed versions, then whether the Forge version can be installed, and then installs it; it
 * stops early if the profile is present or the version is refused. Tests set the library's
 * answers, call run() and compare the log and the sink.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/user_error.h"
#include "provision/ensure_forge.h"
#include "support/recording_sink.h"

namespace quillmar {
namespace {

using StatusLine = test::RecordingSink::Line;

// Records what the Forge step asks of the library and answers as told.
class ScriptedLibrary : public gamelib::GameLibrary {
  public:
    std::vector<gamelib::InstalledVersion> installed;
    bool installable = true;
    std::vector<std::string> texts;  // reported during an install, in order
    // Runs after all texts have been reported, so a failure set here strikes at the end of an
    // install. Empty means the install succeeds.
    std::function<void()> fail_install;
    std::vector<std::string> calls;

    std::vector<gamelib::InstalledVersion> installed_versions(
        const std::filesystem::path& game_dir) override {
        calls.push_back("installed_versions " + game_dir.string());
        return installed;
    }
    bool can_install_forge(const std::string& install_id) override {
        calls.push_back("can_install_forge " + install_id);
        return installable;
    }
    void install_forge(const std::string& install_id, const std::filesystem::path& game_dir,
                       const std::filesystem::path& java,
                       const gamelib::ProgressCallbacks& progress) override {
        calls.push_back("install_forge " + install_id + " " + game_dir.string() + " " + java.string());
        for (size_t i = 0; i < texts.size(); ++i) {
            progress.status(texts[i]);
            // Progress counts from 1: with three texts the reports are 1, 2 and 3 of 3.
            progress.progress({StepProgress::Unit::steps, i + 1, texts.size(), {}});
        }
        if (fail_install)
            fail_install();
    }
    // Logged so that an unexpected call would show up where a test compares the whole log.
    std::vector<std::string> build_command(const std::string&, const gamelib::LaunchOptions&) override {
        calls.push_back("build_command");
        return {};
    }
};

class EnsureForge : public testing::Test {
  protected:
    ScriptedLibrary library;
    test::RecordingSink sink;

    void run() { ensure_forge(library, "/games/q", "/java/bin/javaw.exe", sink); }
};

TEST_F(EnsureForge, InstalledProfileMeansOnlyTheListIsAsked) {
    library.installed = {{"1.20.1", "", "release"}, {"1.20.1-forge-47.4.20", "1.20.1", "release"}};
    run();
    EXPECT_EQ(library.calls, std::vector<std::string>{"installed_versions /games/q"});
    EXPECT_TRUE(sink.lines().empty());
}

TEST_F(EnsureForge, UninstallableVersionIsRefusedWithItsId) {
    // The installed Forge differs in its last number alone, 47.4.19 against 47.4.20, and must not
    // count as the needed profile.
    library.installed = {{"1.20.1", "", "release"}, {"1.20.1-forge-47.4.19", "1.20.1", "release"}};
    library.installable = false;
    try {
        run();
        // Records a fatal failure and leaves the test if run() returned without throwing.
        FAIL();
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "Forge 1.20.1-47.4.20 недоступен для установки.");
    }
    // The log ends with the question, which proves that no install was started.
    EXPECT_EQ(library.calls,
              (std::vector<std::string>{"installed_versions /games/q", "can_install_forge 1.20.1-47.4.20"}));
}

TEST_F(EnsureForge, EveryStatusTextOfTheInstallGoesOutInTheOkToneInOrder) {
    library.texts = {"раз", "два", "Forge готов"};
    run();
    EXPECT_EQ(library.calls.back(), "install_forge 1.20.1-47.4.20 /games/q /java/bin/javaw.exe");
    EXPECT_EQ(sink.lines(),
              (std::vector<StatusLine>{{"раз", Tone::ok}, {"два", Tone::ok}, {"Forge готов", Tone::ok}}));
    // A fatal check, because back() on an empty list below would be undefined.
    ASSERT_EQ(sink.reports().size(), 3u) << "the library's progress goes on in its own unit";
    EXPECT_EQ(sink.reports().back().unit, StepProgress::Unit::steps);
    EXPECT_EQ(sink.reports().back().done, 3u);
}

TEST_F(EnsureForge, LibraryFailuresPassThroughUnchanged) {
    library.fail_install = [] { throw std::runtime_error("ConnectionError: refused"); };
    try {
        run();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ConnectionError: refused");
    }
    // The same library is reused with its failure removed. Its installed list is still empty, so
    // the second run goes through all three calls: list, question, install.
    library.installable = true;
    library.fail_install = nullptr;
    library.calls.clear();
    run();
    EXPECT_EQ(library.calls.size(), 3u) << "the next attempt asks and installs again";
}

}  // namespace
}  // namespace quillmar
