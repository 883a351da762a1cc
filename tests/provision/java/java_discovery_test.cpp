#include <gtest/gtest.h>

#include <fstream>

#include <cstdlib>

#include "core/paths.h"
#include "java_fakes.h"
#include "provision/java/java_discovery.h"
#include "provision/java/java_version.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

TEST(JavaVersionText, MajorOfEachKnownForm) {
    const struct {
        std::string text;
        std::optional<int> major;
    } cases[] = {
        {"openjdk version \"17.0.10\" 2024-01-16\nOpenJDK Runtime Environment", 17},
        {"java version \"1.8.0_401\"\nJava(TM) SE Runtime Environment", 8},
        {"openjdk version \"21\" 2023-09-19", 21},
        {"openjdk version 11.0.2", 11},
        {"noise\n\nopenjdk version \"1\" 2000", 1},
        {"openjdk 17.0.10 2024-01-16", std::nullopt},
        {"version \"abc\"", std::nullopt},
        {"", std::nullopt},
        {"versions \"9\" then version \"1.7.0\"", 7},
        {"version\t\"99999999999999999999\"", std::nullopt},
        // A runaway program's output: no deep recursion over a long run of digits.
        {"version \"1." + std::string(2'000'000, '7'), std::nullopt},
        {"version " + std::string(2'000'000, ' ') + "17", 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_java_major(c.text), c.major) << c.text.substr(0, 60);
}

TEST(JavaChoice, ExactSeventeenThenGroupThenLowestMajor) {
    using P = ProbedJava;
    const struct {
        std::vector<P> probed;
        std::optional<std::string> chosen;
    } cases[] = {
        {{P{"m21", true, 21}, P{"s17", false, 17}}, "s17"},
        {{P{"m21", true, 21}, P{"s18", false, 18}}, "m21"},
        {{P{"m17new", true, 17}, P{"m17old", true, 17}}, "m17new"},
        {{P{"m17", true, 17}, P{"s17", false, 17}}, "m17"},
        {{P{"s21", false, 21}, P{"s18", false, 18}}, "s18"},
        {{P{"m8", true, 8}, P{"broken", true, std::nullopt}, P{"s11", false, 11}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_java(c.probed, JAVA_MAJOR_REQUIRED), c.chosen);
    EXPECT_EQ(choose_java({P{"s11", false, 11}, P{"s8", false, 8}}, 8), "s8");
}

TEST(JavaArch, VendorNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"ARM64", "aarch64"}, {"aarch64", "aarch64"}, {"AMD64", "x64"}, {"x86_64", "x64"},
        {"x64", "x64"},       {"sparc", "x64"},       {"", "x64"},
    };
    for (const auto& [reported, expected] : cases)
        EXPECT_EQ(vendor_arch(reported), expected) << reported;
    const std::string host = host_arch();
    EXPECT_TRUE(host == "x64" || host == "aarch64") << host;
}

class JavaProbeTest : public testing::Test {
  protected:
    test::TempDir temp;
};

TEST_F(JavaProbeTest, ReadsTheMajorTheRuntimePrints) {
    const std::pair<std::string, std::optional<int>> cases[] = {
        {test::openjdk_line("17.0.10"), 17},
        {"java version \"1.8.0_401\"", 8},
        {test::openjdk_line("21"), 21},
        {"Error: could not create the Java Virtual Machine", std::nullopt},
    };
    int n = 0;
    for (const auto& [line, major] : cases) {
        const fs::path java = temp / ("r" + std::to_string(n++)) / "bin/java";
        test::write_fake_java(java, line);
        EXPECT_EQ(java_major(java), major) << line;
    }
    EXPECT_EQ(java_major(temp / "missing/bin/java"), std::nullopt);
}

TEST_F(JavaProbeTest, HangingRuntimeIsCutOff) {
    const fs::path java = temp / "hang/bin/java";
    test::write_hanging_java(java);
    EXPECT_EQ(java_major(java, seconds(1)), std::nullopt);
}

TEST_F(JavaProbeTest, JavawHandsTheProbeToItsJavaSibling) {
    const fs::path javaw = temp / "jre/bin/javaw.exe";
    test::write_fake_java(javaw, test::openjdk_line("1.8.0_401"));
    EXPECT_EQ(java_major(javaw), 8);
    test::write_fake_java(temp / "jre/bin/java.exe", test::openjdk_line("17.0.10"));
    EXPECT_EQ(java_major(javaw), 17);
}

// A machine of fake runtimes: RUNTIME_DIR, one system root and a PATH folder.
class JavaMachineTest : public testing::Test {
  protected:
    test::TempDir temp;
    JavaSearch search;

    JavaMachineTest() {
        search.runtime_dir = temp / "runtime";
        search.path_extensions = {""};
        search.system_roots = {temp / "jvm"};
        search.probe_timeout = seconds(5);
    }

    fs::path managed(const std::string& folder, const std::string& version) {
        return add(search.runtime_dir / folder / "bin/java", version);
    }
    fs::path system(const std::string& folder, const std::string& version) {
        return add(temp / "jvm" / folder / "bin/java", version);
    }
    fs::path add(const fs::path& java, const std::string& version) {
        test::write_fake_java(java, test::openjdk_line(version));
        return java;
    }
    std::optional<std::string> chosen() { return java_path(search); }
};

TEST_F(JavaMachineTest, Managed21AgainstSystem17ChoosesSystem) {
    managed("temurin-17", "21.0.2");
    const fs::path s17 = system("java-17", "17.0.10");
    EXPECT_EQ(chosen(), path_utf8(s17));
}

TEST_F(JavaMachineTest, Managed21AgainstSystem18ChoosesManaged) {
    const fs::path m21 = managed("temurin-17", "21.0.2");
    system("java-18", "18.0.2");
    EXPECT_EQ(chosen(), path_utf8(m21));
}

TEST_F(JavaMachineTest, TwoManaged17sChooseTheNewestFile) {
    const fs::path older = managed("temurin-17", "17.0.9");
    const fs::path newer = managed("old-copy", "17.0.10");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(older, now - std::chrono::hours(2));
    fs::last_write_time(newer, now - std::chrono::hours(1));
    EXPECT_EQ(managed_java_candidates(search), (std::vector<fs::path>{newer, older}));
    EXPECT_EQ(chosen(), path_utf8(newer));

    fs::last_write_time(older, now);
    EXPECT_EQ(chosen(), path_utf8(older));
}

TEST_F(JavaMachineTest, OnlyJava8ChoosesNothing) {
    managed("temurin-17", "1.8.0_401");
    system("java-8", "1.8.0_392");
    EXPECT_EQ(chosen(), std::nullopt);
}

TEST_F(JavaMachineTest, BrokenAndHangingRuntimesAreSkipped) {
    test::write_hanging_java(search.runtime_dir / "temurin-17/bin/java");
    search.probe_timeout = seconds(1);
    add(search.runtime_dir / "junk/bin/java", "no version here");
    const fs::path s21 = system("java-21", "21.0.2");
    EXPECT_EQ(chosen(), path_utf8(s21));
}

TEST_F(JavaMachineTest, ManagedSearchCountsEachFileOnceAndOnlyLaunchers) {
    const fs::path java = managed("temurin-17", "17.0.10");
    add(search.runtime_dir / "temurin-17/lib/java", "17.0.10");  // not in a bin folder
    EXPECT_EQ(managed_java_candidates(search), std::vector<fs::path>{java});
}

// An install in progress (or one a crash cut short) is never a runtime to use.
TEST_F(JavaMachineTest, InstallWorkFoldersAreNotSearched) {
    const fs::path java = managed("temurin-17", "17.0.9");
    managed(std::string(JAVA_WORK_PREFIX) + "staging-1f2e/jdk-17.0.10", "17.0.10");
    managed(std::string(JAVA_WORK_PREFIX) + "retired-9a8b", "17.0.8");
    EXPECT_EQ(managed_java_candidates(search), std::vector<fs::path>{java});
}

TEST_F(JavaMachineTest, PathAndFolderNamingOneFileListItOnceAtThePathPlace) {
    const fs::path a = system("a-jdk", "21.0.2");
    const fs::path b = system("b-jdk", "17.0.10");
    fs::create_directories(temp / "path-bin");
    fs::create_symlink(b, temp / "path-bin/java");
    search.path_env = path_utf8(temp / "empty") + ":" + path_utf8(temp / "path-bin");
    EXPECT_EQ(system_java_candidates(search), (std::vector<fs::path>{temp / "path-bin/java", a}));

    search.system_roots.push_back(temp / "jvm/b-jdk");  // JAVA_HOME naming a folder searched already
    EXPECT_EQ(system_java_candidates(search), (std::vector<fs::path>{temp / "path-bin/java", a}));
}

// PATH entries that aren't absolute lead wherever the launcher was started from: a `java`
// dropped there must never run.
TEST_F(JavaMachineTest, RelativePathEntriesAreSkipped) {
    struct CurrentFolder {
        fs::path saved = fs::current_path();
        explicit CurrentFolder(const fs::path& to) { fs::current_path(to); }
        ~CurrentFolder() { fs::current_path(saved); }
    } here(temp.path());
    add(temp / "java", "17.0.10");
    add(temp / "bin/java", "17.0.10");
    add(temp / "sub/bin/java", "17.0.10");
    const fs::path trusted = add(temp / "trusted/bin/java", "17.0.10");
    const std::string absolute = path_utf8(trusted.parent_path());

    const std::pair<const char*, std::string> cases[] = {
        {"a folder name", "bin"},
        {"a dot path", "./bin"},
        {"the current folder", "."},
        {"an empty entry", ""},
        {"a path up and back", "../" + path_utf8(temp.path().filename()) + "/bin"},
        {"a nested folder", "sub/bin"},
    };
    for (const auto& [label, relative] : cases) {
        SCOPED_TRACE(label);
        search.path_env = relative + ":" + absolute;
        EXPECT_EQ(system_java_candidates(search), std::vector<fs::path>{trusted});
        EXPECT_EQ(chosen(), path_utf8(trusted));
    }
}

// A second play must not start every runtime again: each real file is probed once while it
// stays as it is, however many names lead to it.
TEST_F(JavaMachineTest, EachRuntimeFileIsProbedOnceWhileItIsUnchanged) {
    const fs::path log = temp / "probes.log";
    const fs::path java = temp / "jvm/c-jdk/bin/java";
    auto write_counting_java = [&](const std::string& version) {
        fs::create_directories(java.parent_path());
        std::ofstream(java) << "#!/bin/sh\necho probe >> '" << log.string() << "'\necho '"
                            << test::openjdk_line(version) << "' >&2\n";
        fs::permissions(java, fs::perms::owner_all, fs::perm_options::replace);
    };
    auto probes = [&] {
        std::ifstream in(log);
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    };
    write_counting_java("17.0.10");
    fs::create_directories(temp / "jvm/c-link/bin");
    fs::create_symlink(java, temp / "jvm/c-link/bin/java");

    EXPECT_EQ(find_java(search).value().major, 17);
    EXPECT_EQ(probes(), 1) << "two names, one file";
    EXPECT_EQ(chosen(), path_utf8(java));
    EXPECT_EQ(probes(), 1) << "unchanged since the last probe";

    write_counting_java("21.0.2.1");  // a different size: another runtime now
    EXPECT_EQ(find_java(search).value().major, 21);
    EXPECT_EQ(probes(), 2);
}

TEST(JavaSearchEnvironment, JavaHomeSearchedOnlyWhenSet) {
    const char* saved = std::getenv("JAVA_HOME");
    const std::string saved_value = saved ? saved : "";

    ::setenv("JAVA_HOME", "", 1);
    const auto unset = JavaSearch::from_environment("/tmp/rt");
    EXPECT_EQ(unset.system_roots, std::vector<fs::path>{"/usr/lib/jvm"});
    EXPECT_EQ(unset.runtime_dir, fs::path("/tmp/rt"));
    EXPECT_EQ(unset.probe_timeout, JAVA_PROBE_TIMEOUT);

    ::setenv("JAVA_HOME", "/opt/jdk", 1);
    const auto set = JavaSearch::from_environment("/tmp/rt");
    EXPECT_EQ(set.system_roots, (std::vector<fs::path>{"/usr/lib/jvm", "/opt/jdk"}));

    if (saved)
        ::setenv("JAVA_HOME", saved_value.c_str(), 1);
    else
        ::unsetenv("JAVA_HOME");
}

}  // namespace
}  // namespace quillmar
