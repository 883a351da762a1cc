// The Java runtime on Windows: the vendor's ZIP installed and its javaw.exe probed through the
// java.exe beside it; discovery through PATH and PATHEXT, JAVA_HOME and the Program Files folders.
#include <gtest/gtest.h>

#include <memory>

#include "core/paths.h"
#include "core/text.h"
#include "provision/java/java_discovery.h"
#include "provision/java/java_install.h"
#include "support/recording_sink.h"
#include "windows_fixture.h"

namespace quillmar::test {
namespace {

namespace fs = std::filesystem;

class JavaOnWindows : public WindowsTest {
  protected:
    RecordingSink sink;
    fs::path runtime_dir = user / "AppData/Roaming/Quillmar/runtime";

    JavaProvision provision() {
        return {http,
                build_setting("QUILLMAR_ADOPTIUM_BASE"),
                runtime_dir,
                user / "AppData/Roaming/Quillmar/updates",
                JavaSearch::from_environment(runtime_dir),
                sink};
    }
    // A runtime's bin folder holding the stand-in launcher under `name`, with a java.exe beside it.
    static fs::path place_runtime(const fs::path& bin, const std::string& name) {
        fs::create_directories(bin);
        fs::copy_file(fake_java(), bin / name, fs::copy_options::overwrite_existing);
        fs::copy_file(fake_java(), bin / "java.exe", fs::copy_options::overwrite_existing);
        return bin / name;
    }
};

TEST_F(JavaOnWindows, InstallsTheVendorsZipAndFindsItsJavawAfterwards) {
    const std::string installed = install_temurin_17(provision());
    EXPECT_EQ(u8path(installed), runtime_dir / "temurin-17" / "bin" / "javaw.exe");
    EXPECT_EQ(java_major(u8path(installed)), 17) << "javaw.exe hands the probe to java.exe";
    EXPECT_FALSE(fs::exists(runtime_dir / JAVA_STAGING_FOLDER));

    ScopedEnvironment no_path("PATH", "");
    ScopedEnvironment no_home("JAVA_HOME", "");
    const auto found = find_java(JavaSearch::from_environment(runtime_dir));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, installed);
    EXPECT_EQ(found->major, 17);
    EXPECT_EQ(ensure_java(provision()), installed) << "a runtime of 17 is used without asking the vendor";
}

// Each place a runtime is looked for on Windows, with the name as it stands there.
TEST_F(JavaOnWindows, FindsJavawOnThePathInJavaHomeAndUnderProgramFiles) {
    struct Case {
        const char* where;
        fs::path bin;
        std::string name;
        std::string path_env;
        std::string java_home;
    };
    const fs::path program_files = u8path("C:\\Program Files\\Eclipse Adoptium\\jdk-17.0.13-quillmar-check");
    const std::vector<Case> cases = {
        {"PATH, PATHEXT's .EXE", user / "tools/jre/bin", "javaw.exe", path_utf8(user / "tools/jre/bin"), ""},
        {"PATH, name in capitals", user / "tools/JRE/BIN", "JAVAW.EXE", path_utf8(user / "tools/JRE/BIN"),
         ""},
        {"JAVA_HOME below a Cyrillic user folder", user / "jdk-17/bin", "javaw.exe", "",
         path_utf8(user / "jdk-17")},
        {"C:\\Program Files\\Eclipse Adoptium", program_files / "bin", "javaw.exe", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const fs::path launcher = place_runtime(c.bin, c.name);
        const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
            &c.bin, [](const fs::path* bin) { fs::remove_all(bin->parent_path()); });
        ScopedEnvironment path("PATH", c.path_env);
        ScopedEnvironment pathext("PATHEXT", ".COM;.EXE;.BAT");
        ScopedEnvironment home("JAVA_HOME", c.java_home);
        const auto found = find_java(JavaSearch::from_environment(runtime_dir));
        ASSERT_TRUE(found);
        EXPECT_EQ(lower_case(path_utf8(u8path(found->path).lexically_normal())),
                  lower_case(path_utf8(launcher.lexically_normal())));
        EXPECT_EQ(found->major, 17);
    }
}

}  // namespace
}  // namespace quillmar::test
