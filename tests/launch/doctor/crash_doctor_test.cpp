#include "launch/doctor/crash_doctor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/utf8.h"
#include "launch/doctor/crash_evidence.h"
#include "launch/doctor/log_tail.h"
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

CrashEvidence in_crash_report(std::vector<std::string> lines) {
    CrashEvidence evidence;
    evidence.crash_report = std::move(lines);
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
        // A level no log writes, an explanation whose capture no pattern takes, a cover unknown.
        R"({"rules": [{"id": "a", "look_in": ["latest_log"], "patterns": ["x"], "levels": ["LOUD"], "explain": "x"}]})",
        R"({"rules": [{"id": "a", "look_in": ["latest_log"], "patterns": ["x {m}"], "explain": ["{m}", "{n}"]}]})",
        R"({"rules": [{"id": "a", "exit_codes": ["1"], "explain": "x", "covered_by": ["a", "b"]}]})",
        R"({"rules": [{"id": "a", "exit_codes": ["1"], "explain": []}]})",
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
        // The runtime's own classes can't be read: that Java is too new; a mod's class that can't be
        // read is that mod's business (java_too_old says so).
        {"java_too_new",
         in_output({"[main/WARN] [mixin/]: Error loading class: java/util/Map$Entry "
                    "(java.lang.IllegalArgumentException: Unsupported class file major version 66)"}),
         "версии 66 ",
         in_output({"[main/WARN] [mixin/]: Error loading class: com/mod/Thing "
                    "(java.lang.IllegalArgumentException: Unsupported class file major version 60)"})},
        {"graphics_driver", in_output({"# Problematic frame:", "# C  [atio6axx.dll+0x1a2b3c]"}), "",
         in_output({"# C  [jvm.dll+0x1a2b3c]"})},
        // Mesa 24.1+ names the driver libgallium, older Intel drivers ig4dev32/ig4icd64.
        {"graphics_driver", in_output({"# C  [libgallium-25.0.1.so+0x5e7a1c]"}), "",
         in_output({"# C  [libglib-2.0.so.0+0x5e7a1c]"})},
        {"graphics_driver", in_output({"# C  [ig4dev32.dll+0x30b3b5]"}), "",
         in_output({"# C  [igfx.dll+0x12]"})},
        // Minecraft's own texts for the crash F3 + C makes on purpose.
        {"debug_crash",
         in_crash_report({"Description: Manually triggered debug crash", "",
                          "java.lang.Throwable: Manually triggered debug crash"}),
         "F3 + C", in_crash_report({"Description: Manually triggered"})},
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
         in_output({"\tMod ID: 'geckolib', Requested by: 'mobs', Expected range: '[4.2,)', Actual version: "
                    "'4.1.0'"}),
         "4.1.0",
         in_output({"\tMod ID: 'geckolib', Requested by: 'mobs', Expected range: '[4.2,)', Actual version: "
                    "'[MISSING]'"})},
        // A mod that wants another Forge or Minecraft is a mod for another version, not a missing one.
        {"mod_for_other_version",
         in_output({"\tMod ID: 'forge', Requested by: 'jei', Expected range: '[47.2,)', Actual version: "
                    "'47.1.0'"}),
         "«jei»",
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
        // Mixin 0.8.5 writes the owning mod inside the brackets.
        {"mixin_failed",
         in_output(
             {"Caused by: org.spongepowered.asm.mixin.throwables.MixinApplyError: Mixin "
              "[lithostitched.forge.mixins.json:common.BeardifierMixin from mod lithostitched] from phase "
              "[DEFAULT] in config [lithostitched.forge.mixins.json] FAILED during APPLY"}),
         "«lithostitched»",
         in_output({"[main/WARN] [mixin/]: @Mixin target net.minecraft.Foo was not found a.mixins.json:B"})},
        {"files_corrupted", in_output({"Caused by: java.util.zip.ZipException: zip END header not found"}),
         "", in_output({"java.util.zip.ZipException: duplicate entry: META-INF/"})},
        // A resource pack's broken zip is the pack's: the game goes on without it.
        {"files_corrupted",
         in_output({"[main/ERROR]: Unable to read the jar file BetterFps-1.4.8.jar - ignoring",
                    "java.util.zip.ZipException: invalid END header"}),
         "«BetterFps-1.4.8.jar»",
         in_output({"[20:11:07] [Render thread/ERROR]: Failed to open pack resourcepacks/x.zip",
                    "java.util.zip.ZipException: invalid CEN header (bad entry name or comment)"})},
        {"windows_access_violation", exiting(0xC0000005), "", exiting(0xC0000006)},
        // System.exit(-1) is no status of the system.
        {"windows_access_violation", exiting(0xC0000005), "0xC0000005", exiting(4294967295)},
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
    // Of one rule's findings, those told with its most telling explanation stay.
    const auto both = diagnose(
        crash_rules(),
        in_output(
            {"org.spongepowered.asm.mixin.transformer.throwables.MixinTransformerError: An unexpected "
             "critical error",
             "Mixin [a.mixins.json:MixinB] from phase [DEFAULT] in config [a.mixins.json] FAILED during "
             "APPLY",
             "Mixin [c.mixins.json:MixinD from mod cmod] from phase [DEFAULT] in config [c.mixins.json] "
             "FAILED during APPLY"}));
    ASSERT_EQ(both.size(), 1u);
    EXPECT_NE(both[0].text.find("«cmod»"), std::string::npos) << both[0].text;
    const auto general =
        diagnose(crash_rules(), in_output({"MixinTransformerError: x",
                                           "org.spongepowered.asm.mixin.transformer.throwables."
                                           "MixinTransformerError: An unexpected critical error"}));
    ASSERT_EQ(general.size(), 1u);
    EXPECT_NE(general[0].text.find("(ошибка mixin)"), std::string::npos) << general[0].text;
    // A config cut short surfaces as the mod's failure to load: the fix is the file, not repair.
    const auto config =
        diagnose(crash_rules(),
                 in_crash_report({"Failure message: AppleSkin (appleskin) has failed to load correctly "
                                  "com.electronwill.nightconfig.core.io.ParsingException: Not enough data "
                                  "available"}));
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0].rule, "config_broken");
    EXPECT_EQ(config[0].action, DoctorAction::game_folder);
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

// Windows reports a DWORD: the game's System.exit(-1) arrives as 4294967295, and reads as the
// signed value it was; the system's own status codes read as they are documented, in hex.
TEST(CrashDoctor, ExitCodesAsTheRulesWriteThem) {
    struct Case {
        std::int64_t code;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {0, "0", "0"},
        {255, "255", "255"},
        {256, "256", "256"},
        {0x7fffffff, "2147483647", "2147483647"},
        {4294967295, "-1", "-1"},
        {0xCFFFFFFF, "-805306369", "-805306369"},
        {0xC0000005, "0xC0000005", "0xC0000005"},
        {0xC000013A, "0xC000013A", "0xC000013A"},
        {0x80000003, "0x80000003", "0x80000003"},
        {0xE06D7363, "0xE06D7363", "0xE06D7363"},
        {-9, "signal 9", "-9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exit_code_text(c.code), c.text) << c.code;
        EXPECT_EQ(exit_code_shown(c.code), c.shown) << c.code;
    }
}

TEST(CrashDoctor, FallbackRulesSpeakOnlyWhenNothingElseDoes) {
    const std::vector<std::string> crash = {"Description: Ticking entity", "",
                                            "java.lang.NullPointerException: Ticking entity"};
    EXPECT_EQ(rules_found(in_crash_report(crash)), std::vector<std::string>{"mod_crashed"});
    std::vector<std::string> heap = crash;
    heap.emplace_back("Caused by: java.lang.OutOfMemoryError: Java heap space");
    EXPECT_EQ(rules_found(in_crash_report(heap)), std::vector<std::string>{"java_heap"});
}

// What counts is the log event a line belongs to: its level, and what the event's first line
// says it is about.
TEST(CrashDoctor, LevelsAndEventsDecideWhatCounts) {
    const std::string truncated =
        "com.electronwill.nightconfig.core.io.ParsingException: Not enough data available";
    EXPECT_EQ(rules_found(in_output(
                  {"[12:00:00] [main/ERROR] [ne.mi.fm.co.ConfigTracker/CONFIG]: Failed", truncated})),
              std::vector<std::string>{"config_broken"});
    EXPECT_TRUE(rules_found(in_output({"[12:00:00] [main/WARN] [ne.mi.fm.co.ConfigFileTypeHandler/CONFIG]: "
                                       "Configuration file x.toml is not correct. Correcting",
                                       truncated}))
                    .empty());
    // The error stream printed through the logger counts as errors, whatever level it was logged at.
    EXPECT_EQ(
        rules_found(in_output({"[12:00:00] [main/INFO] [STDERR/]: [java.lang.Throwable:printStackTrace:668]: "
                               "Caused by: " +
                               truncated})),
        std::vector<std::string>{"config_broken"});
    // A resource pack's event ends at the next line the logger starts.
    EXPECT_EQ(rules_found(in_output({"[20:11:07] [Render thread/WARN]: Couldn't get pack info for: "
                                     "java.util.zip.ZipException: zip END header not found",
                                     "[20:11:08] [main/ERROR]: Mod file x.jar:",
                                     "java.util.zip.ZipException: zip END header not found"})),
              std::vector<std::string>{"files_corrupted"});
}

TEST(CrashDoctor, TheBlamedModIsNamedAndItsFileDecidesTheAction) {
    CrashEvidence evidence = in_crash_report({"Description: Ticking block entity"});
    evidence.culprit = Culprit{.mod_id = "fairylights", .name = "Fairy Lights", .file = "fairylights.jar"};
    struct Case {
        std::optional<bool> in_pack;
        std::optional<DoctorAction> action;
    };
    for (const Case& c : {Case{true, DoctorAction::repair}, Case{false, DoctorAction::game_folder},
                          Case{std::nullopt, std::nullopt}}) {
        evidence.culprit->in_pack = c.in_pack;
        const auto diagnoses = diagnose(crash_rules(), evidence);
        ASSERT_EQ(diagnoses.size(), 1u);
        EXPECT_NE(diagnoses[0].text.find("«Fairy Lights (fairylights)» (Ticking block entity)"),
                  std::string::npos)
            << diagnoses[0].text;
        EXPECT_EQ(diagnoses[0].action, c.action);
    }
}

TEST(CrashEvidence, ChatAndUnreadableFilesProveNothing) {
    test::TempDir game;
    fs::create_directories(game / "logs");
    test::write_text(game / "logs" / "latest.log",
                     "[12:00:00] [Render thread/INFO] [minecraft/ChatComponent]: [CHAT] <griefer> "
                     "java.lang.OutOfMemoryError: Java heap space\n"
                     "[12:00:01] [Render thread/INFO]: ok\n");
    const CrashEvidence evidence = collect_crash_evidence(
        game.path(), latest_log_tail(game.path()), 1,
        {.crash_report = game / "crash-reports" / "absent.txt", .game_output = game / "absent.log"});
    EXPECT_EQ(evidence.latest_log, std::vector<std::string>{"[12:00:01] [Render thread/INFO]: ok"});
    EXPECT_TRUE(evidence.crash_report.empty());
    EXPECT_TRUE(evidence.game_output.empty());
    EXPECT_TRUE(diagnose(crash_rules(), evidence).empty());
}

// Forge's report keeps a failed mod's record on several lines; the rules read it as one.
TEST(CrashEvidence, AFailedModsRecordIsReadAsOneLine) {
    const std::vector<std::string> joined = joined_evidence_lines({
        "-- MOD patchouli --",
        "Details:",
        "Mod File: /data/mods/Patchouli-1.20.1-81-FORGE.jar",
        "Failure message: Mod patchouli requires forge 47.1.1 or above",
        "Currently, forge is 47.1.0",
        "Mod Version: 1.20.1-81-FORGE",
        "Exception message: MISSING EXCEPTION MESSAGE",
        "Stacktrace:",
        "JAOPCA (jaopca) has failed to load correctly",
        "com.electronwill.nightconfig.core.io.ParsingException: Not enough data available",
        "[12:00:00] [main/INFO]: next",
    });
    const std::vector<std::string> expected = {
        "-- MOD patchouli --",
        "Details:",
        "Mod File: /data/mods/Patchouli-1.20.1-81-FORGE.jar",
        "Failure message: Mod patchouli requires forge 47.1.1 or above Currently, forge is 47.1.0 Exception "
        "message: MISSING EXCEPTION MESSAGE",
        "Mod Version: 1.20.1-81-FORGE",
        "Exception message: MISSING EXCEPTION MESSAGE",
        "Stacktrace:",
        "JAOPCA (jaopca) has failed to load correctly com.electronwill.nightconfig.core.io.ParsingException: "
        "Not "
        "enough data available",
        "[12:00:00] [main/INFO]: next",
    };
    EXPECT_EQ(joined, expected);
}

// A crash report says what went wrong at its top; a big pack's report runs to megabytes below it.
TEST(CrashEvidence, AReportIsReadFromItsBeginning) {
    test::TempDir game;
    std::string report = "Description: Ticking entity\n\njava.lang.OutOfMemoryError: Java heap space\n";
    while (report.size() < 3 * LOG_TAIL_MAX_BYTES)
        report +=
            "\tat net.minecraft.world.level.Level.m_46653_(Level.java:479) "
            "{re:mixin,pl:mixin:APP:a.mixins.json:B}\n";
    test::write_text(game / "crash.txt", report);
    const CrashEvidence evidence =
        collect_crash_evidence(game.path(), {}, 1, {.crash_report = game / "crash.txt"});
    ASSERT_FALSE(evidence.crash_report.empty());
    EXPECT_EQ(evidence.crash_report.front(), "Description: Ticking entity");
    EXPECT_LE(evidence.crash_report.size(), CRASH_EVIDENCE_LINES);
    EXPECT_EQ(rules_found(evidence), std::vector<std::string>{"java_heap"});
}

TEST(CrashEvidence, TheLaunchersOwnLineInTheRunLogIsNoEvidence) {
    test::TempDir game;
    test::write_text(game / "run.log",
                     std::string(LAUNCH_LINE_PREFIX) +
                         " java -Xmx4G -DMixin [a.mixins.json:B] from phase [x]\n[12:00:01] ok\n");
    const CrashEvidence evidence =
        collect_crash_evidence(game.path(), {}, 1, {.game_output = game / "run.log"});
    EXPECT_EQ(evidence.game_output, std::vector<std::string>{"[12:00:01] ok"});
}

}  // namespace
}  // namespace quillmar
