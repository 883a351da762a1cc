#include "launch/doctor/crash_doctor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/utf8.h"
#include "launch/doctor/crash_evidence.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> rules_found(const CrashEvidence& evidence) {
    std::vector<std::string> ids;
    for (const Diagnosis& diagnosis : diagnose(crash_rules(), evidence))
        ids.push_back(diagnosis.rule);
    return ids;
}

CrashEvidence in_output(std::vector<std::string> lines) {
    CrashEvidence evidence;
    evidence.game_output = std::move(lines);
    return evidence;
}

CrashEvidence exiting(std::int64_t code) {
    CrashEvidence evidence;
    evidence.exit_code = code;
    return evidence;
}

TEST(CrashDoctor, TheShippedTableIsWellFormed) {
    const std::vector<CrashRule>& rules = crash_rules();
    EXPECT_GE(rules.size(), 20u);
    for (const CrashRule& rule : rules)
        EXPECT_FALSE(rule.explain.empty()) << rule.id;
}

TEST(CrashDoctor, MalformedTablesAreRefused) {
    const char* tables[] = {
        R"({"rules": [{"id": "a", "explain": "x"}]})",  // nothing to look for
        R"({"rules": [{"id": "a", "look_in": ["game_output"], "patterns": ["x"], "explain": "{mod}"}]})",
        R"({"rules": [{"id": "a", "look_in": ["nowhere"], "patterns": ["x"], "explain": "x"}]})",
        R"({"rules": [{"id": "a", "exit_codes": ["1"], "explain": "x", "action": "dance"}]})",
        R"({"rules": [{"id": "a", "exit_codes": ["1"], "explain": "x"}, {"id": "a", "exit_codes": ["2"], "explain": "y"}]})",
        R"({"rules": [{"id": "a", "exit_codes": ["1"], "explain": "x", "covered_by": "b"}]})",
        R"({"rules": [{"id": "a", "look_in": ["game_output"], "patterns": ["{x} first"], "explain": "x"}]})",
        R"({"rules": )",
    };
    for (const char* table : tables)
        EXPECT_THROW(parse_crash_rules(table), std::invalid_argument) << table;
}

// Each rule with an excerpt shaped like what the game, Forge, the JVM or the system really
// writes, and a near miss that must not set it off.
TEST(CrashDoctor, EachRuleKnowsItsEvidenceAndNotItsNearMiss) {
    struct Case {
        const char* rule;
        CrashEvidence hit;
        const char* named;  // what the explanation must name, or ""
        CrashEvidence miss;
    };
    const Case cases[] = {
        {"java_heap",
         in_output({"Exception in thread \"Render thread\" java.lang.OutOfMemoryError: Java heap space",
                    "\tat java.base/java.util.Arrays.copyOf(Arrays.java:3537)"}),
         "", in_output({"java.lang.OutOfMemoryError: Metaspace"})},
        {"machine_memory",
         in_output({"# There is insufficient memory for the Java Runtime Environment to continue.",
                    "# Native memory allocation (mmap) failed to map 268435456 bytes for G1 virtual space"}),
         "", in_output({"# There is enough memory"})},
        {"machine_memory", exiting(-9), "", exiting(-8)},
        {"java_too_old",
         in_output(
             {"java.lang.UnsupportedClassVersionError: com/example/core/Mod has been compiled by a more "
              "recent version of the Java Runtime (class file version 65.0), this version of the Java "
              "Runtime only recognizes class file versions up to 61.0"}),
         "com/example/core/Mod", in_output({"java.lang.UnsupportedClassVersionError"})},
        {"java_too_new",
         in_output(
             {"Caused by: java.lang.IllegalArgumentException: Unsupported class file major version 66"}),
         "66", in_output({"Unsupported class file"})},
        {"graphics_driver", in_output({"# Problematic frame:", "# C  [atio6axx.dll+0x1a2b3c]"}), "",
         in_output({"# C  [jvm.dll+0x1a2b3c]"})},
        {"graphics_driver",
         in_output({"[12:00:01] [Render thread/ERROR] [minecraft/Window]: GLFW error during init: [0x10006]"
                    "WGL: The driver does not appear to support OpenGL"}),
         "", in_output({"GLFW error 65537: The GLFW library is not initialized"})},
        {"mod_dependency_missing",
         in_output(
             {"[main/ERROR] [net.minecraftforge.fml.loading.ModSorter/LOADING]: Missing or unsupported "
              "mandatory dependencies:",
              "\tMod ID: 'geckolib', Requested by: 'create_ext', Expected range: '[4.2,)', Actual version: "
              "'[MISSING]'"}),
         "geckolib", in_output({"\tMod ID: 'geckolib', Requested by: 'create_ext'"})},
        {"mod_dependency_version",
         in_output({"\tMod ID: 'forge', Requested by: 'jei', Expected range: '[47.2,)', Actual version: "
                    "'47.1.0'"}),
         "47.1.0",
         in_output({"\tMod ID: 'forge', Requested by: 'jei', Expected range: '[47.2,)', Actual version: "
                    "'[MISSING]'"})},
        {"mod_duplicate",
         in_output({"\tMod ID: 'jei' from mod files: jei-1.20.1-15.2.0.jar, jei-1.20.1-15.3.0.jar"}),
         "jei-1.20.1-15.2.0.jar, jei-1.20.1-15.3.0.jar", in_output({"\tMod ID: 'jei' from"})},
        {"mod_failed",
         in_output({"net.minecraftforge.fml.ModLoadingException: Create Extended (create_ext) has failed to "
                    "load correctly"}),
         "create_ext", in_output({"Create Extended (create_ext) has loaded correctly"})},
        {"config_broken",
         in_output(
             {"[main/ERROR] [net.minecraftforge.fml.config.ConfigTracker/CONFIG]: Failed loading config "
              "file jei-client.toml of type CLIENT for modid jei"}),
         "jei-client.toml", in_output({"Loaded config file jei-client.toml of type CLIENT for modid jei"})},
        {"mixin_failed",
         in_output(
             {"org.spongepowered.asm.mixin.injection.throwables.InjectionError: Critical injection failure",
              "Mixin [sodium.mixins.json:core.MixinWindow] from phase [DEFAULT] in config "
              "[sodium.mixins.json] FAILED during APPLY"}),
         "sodium.mixins.json:core.MixinWindow", in_output({"Mixin [sodium.mixins.json] applied"})},
        {"files_corrupted", in_output({"Caused by: java.util.zip.ZipException: zip END header not found"}),
         "", in_output({"java.util.zip.ZipException: duplicate entry: META-INF/"})},
        {"windows_access_violation", exiting(0xC0000005), "", exiting(0xC0000006)},
        {"windows_stack_overflow", exiting(0xC00000FD), "", exiting(0xFD)},
        {"windows_fail_fast", exiting(0xC0000409), "", exiting(0xC0000408)},
        {"signal_crash", exiting(-11), "", exiting(11)},
        {"signal_abort", exiting(-6), "", exiting(6)},
    };
    for (const Case& c : cases) {
        const std::vector<Diagnosis> hit = diagnose(crash_rules(), c.hit);
        const auto found =
            std::find_if(hit.begin(), hit.end(), [&](const Diagnosis& d) { return d.rule == c.rule; });
        ASSERT_NE(found, hit.end()) << c.rule;
        EXPECT_NE(found->text.find(c.named), std::string::npos) << c.rule << ": " << found->text;
        const std::vector<std::string> missed = rules_found(c.miss);
        EXPECT_EQ(std::count(missed.begin(), missed.end(), c.rule), 0) << c.rule << " on its near miss";
    }
}

TEST(CrashDoctor, EveryMatchingRuleIsToldOnceWithItsAction) {
    CrashEvidence evidence = in_output({
        "\tMod ID: 'geckolib', Requested by: 'a', Expected range: '[4,)', Actual version: '[MISSING]'",
        "\tMod ID: 'geckolib', Requested by: 'a', Expected range: '[4,)', Actual version: '[MISSING]'",
        "\tMod ID: 'flywheel', Requested by: 'create', Expected range: '[0.6,)', Actual version: '[MISSING]'",
    });
    evidence.latest_log = {"Caused by: java.lang.OutOfMemoryError: Java heap space"};
    const std::vector<Diagnosis> diagnoses = diagnose(crash_rules(), evidence);
    ASSERT_EQ(diagnoses.size(), 3u);
    EXPECT_EQ(diagnoses[0].rule, "java_heap");
    EXPECT_EQ(diagnoses[0].action, DoctorAction::memory_settings);
    EXPECT_NE(diagnoses[1].text.find("«a»"), std::string::npos);
    EXPECT_NE(diagnoses[2].text.find("«flywheel»"), std::string::npos);
    EXPECT_EQ(diagnoses[2].action, DoctorAction::repair);
}

TEST(CrashDoctor, AGeneralRuleGivesWayToTheOneThatNamesTheCause) {
    const auto both = rules_found(in_output(
        {"org.spongepowered.asm.mixin.transformer.throwables.MixinTransformerError: An unexpected critical "
         "error",
         "Mixin [a.mixins.json:MixinB] from phase [DEFAULT] in config [a.mixins.json] FAILED during APPLY"}));
    EXPECT_EQ(both, std::vector<std::string>{"mixin_failed"});
    const auto general = rules_found(in_output({"MixinTransformerError: x",
                                                "org.spongepowered.asm.mixin.transformer.throwables."
                                                "MixinTransformerError: An unexpected critical error"}));
    EXPECT_EQ(general, std::vector<std::string>{"mixin_failed_unnamed"});
    EXPECT_EQ(rules_found([] {
                  CrashEvidence e = exiting(0xC0000005);
                  e.game_output = {"# C  [nvoglv64.dll+0x12]"};
                  return e;
              }()),
              std::vector<std::string>{"graphics_driver"});
}

TEST(CrashDoctor, NamesFromTheLogAreShownTamed) {
    const std::string bell(1, '\a');
    const auto diagnoses =
        diagnose(crash_rules(),
                 in_output({"Failed loading config file a" + bell + "b.toml of type CLIENT for modid m"}));
    ASSERT_EQ(diagnoses.size(), 1u);
    EXPECT_NE(diagnoses[0].text.find("«ab.toml»"), std::string::npos) << diagnoses[0].text;
}

TEST(CrashDoctor, ANameCutAtItsLimitStaysWholeCharacters) {
    // Three bytes a character (as the replacement of an undecodable byte is): the capture's byte
    // limit falls inside one while fewer characters than a name may show are taken.
    std::string files = "x";
    while (files.size() < 2 * LinePattern::MAX_TEXT)
        files += "模组";
    const auto diagnoses = diagnose(crash_rules(), in_output({"\tMod ID: 'jei' from mod files: " + files}));
    ASSERT_EQ(diagnoses.size(), 1u);
    EXPECT_TRUE(is_valid_utf8(diagnoses[0].text)) << diagnoses[0].text;
}

TEST(CrashDoctor, ExitCodesAsTheRulesWriteThem) {
    EXPECT_EQ(exit_code_text(0), "0");
    EXPECT_EQ(exit_code_text(255), "255");
    EXPECT_EQ(exit_code_text(-9), "signal 9");
    EXPECT_EQ(exit_code_text(0xC0000005), "0xC0000005");
    EXPECT_EQ(exit_code_text(0x100), "0x00000100");
}

TEST(CrashEvidence, ChatAndUnreadableFilesProveNothing) {
    test::TempDir game;
    fs::create_directories(game / "logs");
    test::write_text(game / "logs" / "latest.log",
                     "[12:00:00] [Render thread/INFO] [minecraft/ChatComponent]: [CHAT] <griefer> "
                     "java.lang.OutOfMemoryError: Java heap space\n"
                     "[12:00:01] [Render thread/INFO]: ok\n");
    const CrashEvidence evidence = collect_crash_evidence(
        latest_log_tail(game.path()), 1, game / "crash-reports" / "absent.txt", game / "absent.log");
    EXPECT_EQ(evidence.latest_log, std::vector<std::string>{"[12:00:01] [Render thread/INFO]: ok"});
    EXPECT_TRUE(evidence.crash_report.empty());
    EXPECT_TRUE(evidence.game_output.empty());
    EXPECT_TRUE(diagnose(crash_rules(), evidence).empty());
}

}  // namespace
}  // namespace quillmar
