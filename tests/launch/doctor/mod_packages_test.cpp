#include "launch/doctor/mod_packages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/zip_writer.h"
#include "launch/doctor/crash_culprit.h"
#include "launch/doctor/crash_evidence.h"
#include "provision/pack/pack_record.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

std::string mods_toml(const std::string& id, const std::string& name) {
    return "modLoader=\"javafml\"\nloaderVersion=\"[47,)\"\n[[mods]]\nmodId=\"" + id + "\"\ndisplayName=\"" +
           name + "\"\n[[dependencies." + id + "]]\n    modId=\"forge\"\n";
}

void write_jar(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
    ZipWriter zip;
    for (const auto& [name, bytes] : members)
        zip.add(name, bytes);
    test::write_text(path, zip.finish());
}

// Fairy Lights' crash (https://github.com/pau101/Fairy-Lights/issues/74): the frame names a class,
// and only the installed jars tell whose it is.
const std::vector<std::string> FAIRY_LIGHTS_CRASH = {
    "Description: Ticking block entity",
    "",
    "java.lang.NullPointerException: Ticking block entity",
    "at com.pau101.fairylights.server.fastener.connection.type.Connection.update(Connection.java:290)",
    "at com.pau101.fairylights.server.fastener.FastenerDefault.update(FastenerDefault.java:77)",
    "at net.minecraft.world.World.func_72939_s(World.java:1838)",
};

class ModPackagesTest : public testing::Test {
  protected:
    test::TempDir game;

    void SetUp() override {
        fs::create_directories(game / "mods");
        fs::create_directories(game / "crash-reports");
        write_jar(game / "mods" / "fairylights-1.20.1-7.0.0.jar",
                  {{"META-INF/mods.toml", mods_toml("fairylights", "Fairy Lights")},
                   {"com/pau101/fairylights/FairyLights.class", "x"},
                   {"com/pau101/fairylights/server/fastener/connection/type/Connection.class", "x"}});
        write_jar(
            game / "mods" / "jei-1.20.1.jar",
            {{"META-INF/mods.toml", mods_toml("jei", "Just Enough Items")}, {"mezz/jei/Jei.class", "x"}});
    }

    CrashEvidence evidence_of(const std::vector<std::string>& report) {
        std::string text;
        for (const std::string& line : report)
            text += line + "\n";
        const fs::path path = game / "crash-reports" / "crash-2026-03-01_18.22.04-server.txt";
        test::write_text(path, text);
        return collect_crash_evidence(game.path(), {}, 1, {.crash_report = path});
    }

    void record_pack(const std::vector<std::string>& files) {
        FingerprintMap map;
        for (const std::string& file : files)
            map.set(file, PackFileFingerprint{std::string(64, 'a'), 1, 1});
        PackRecord record;
        record.set_files(std::move(map));
        record.save(game.path());
    }
};

TEST_F(ModPackagesTest, AFrameIsTracedToTheJarThatHoldsItsPackage) {
    const CrashEvidence evidence = evidence_of(FAIRY_LIGHTS_CRASH);
    ASSERT_TRUE(evidence.culprit);
    EXPECT_EQ(evidence.culprit->mod_id, "fairylights");
    EXPECT_EQ(evidence.culprit->name, "Fairy Lights");
    EXPECT_EQ(evidence.culprit->file, "fairylights-1.20.1-7.0.0.jar");
    EXPECT_EQ(evidence.culprit->in_pack, std::nullopt);  // no pack record yet
    const std::vector<Diagnosis> diagnoses = diagnose(crash_rules(), evidence);
    ASSERT_EQ(diagnoses.size(), 1u);
    EXPECT_NE(diagnoses[0].text.find("«Fairy Lights (fairylights)» (Ticking block entity)"),
              std::string::npos)
        << diagnoses[0].text;
}

// The button that helps most: a pack's mod gone bad is put right by the file check, a mod the
// player added goes from the game folder.
TEST_F(ModPackagesTest, ThePacksRecordDecidesWhatToDo) {
    record_pack({"mods/fairylights-1.20.1-7.0.0.jar", "mods/jei-1.20.1.jar"});
    EXPECT_EQ(diagnose(crash_rules(), evidence_of(FAIRY_LIGHTS_CRASH)).at(0).action, DoctorAction::repair);
    record_pack({"mods/jei-1.20.1.jar"});
    EXPECT_EQ(diagnose(crash_rules(), evidence_of(FAIRY_LIGHTS_CRASH)).at(0).action,
              DoctorAction::game_folder);
}

TEST_F(ModPackagesTest, JarsThatAreLinksBrokenOrHugeTellNothing) {
    test::write_text(game / "mods" / "broken.jar", "not a zip at all");
    write_jar(game / "mods" / "huge.jar",
              {{"META-INF/mods.toml", mods_toml("huge", "Huge") + std::string(MODS_TOML_MAX_BYTES, '#')}});
    fs::create_symlink(game / "mods" / "jei-1.20.1.jar", game / "mods" / "linked.jar");
    const InstalledMods installed = InstalledMods::read(game / "mods", true);
    std::vector<std::string> files;
    for (const ModJar& jar : installed.jars())
        files.push_back(jar.file + ":" + std::to_string(jar.mods.size()));
    EXPECT_EQ(files, (std::vector<std::string>{"broken.jar:0", "fairylights-1.20.1-7.0.0.jar:1", "huge.jar:0",
                                               "jei-1.20.1.jar:1"}));
    EXPECT_EQ(installed.by_package("mezz.jei")->file, "jei-1.20.1.jar");
    EXPECT_EQ(installed.by_package("mezz"), nullptr);
    // Reading the tables only leaves the classes unread.
    EXPECT_EQ(InstalledMods::read(game / "mods", false).by_package("mezz.jei"), nullptr);
}

TEST(ModsToml, EachModsTableGivesItsIdAndName) {
    const std::string toml =
        "# a comment [[mods]]\n"
        "modLoader='javafml'\n"
        "[[mods]]\n"
        "modId = 'create' # the id\n"
        "displayName=\"Create \\\"Mod\\\"\"\n"
        "[[dependencies.create]]\n"
        "modId=\"forge\"\n"
        "[[mods]]\n"
        "displayName=\"No id\"\n"
        "[[mods]]\n"
        "modId=\"flywheel\"\n";
    const std::vector<ModJar::Mod> mods = mods_of_toml(toml);
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_EQ(mods[0].id, "create");
    EXPECT_EQ(mods[0].name, "Create \"Mod\"");
    EXPECT_EQ(mods[1].id, "flywheel");
    EXPECT_EQ(mods[1].name, "");
}

TEST(CrashMentions, WhatAReportSaysAboutTheCrashingMod) {
    const InstalledMods none;
    auto culprit_of = [&](const std::vector<std::string>& report) {
        return crash_culprit(crash_mentions(report), [&]() -> const InstalledMods& { return none; });
    };
    struct Case {
        const char* what;
        std::vector<std::string> report;
        std::optional<std::string> id, name, file;
    };
    const Case cases[] = {
        {"Forge suspects mods one a line; Forge itself is no culprit",
         {"Suspected Mods:", "Forge (forge), Version: 47.4.20", "Create (create), Version: 0.5.1.f",
          "Issue tracker URL: https://github.com/Creators-of-Create/Create/issues",
          "Stacktrace:", "create-1.20.1-0.5.1.f.jar |Create |create |0.5.1.f |DONE |Manifest: NOSIGNATURE"},
         "create",
         "Create",
         "create-1.20.1-0.5.1.f.jar"},
        {"on one line", {"Suspected Mods: Ice and Fire (iceandfire)"}, "iceandfire", "Ice and Fire", ""},
        {"none suspected, the frame's module names it",
         {"Suspected Mods: NONE",
          "at TRANSFORMER/minecraft@1.20.1/net.minecraft.world.Level.tick(Level.java:1)",
          "at TRANSFORMER/create@6.0.4/com.simibubi.create.Foo.bar(Foo.java:2)"},
         "create",
         "",
         ""},
        {"the frame's jar, looked up in the report's mod list",
         {"at com.example.mod.Thing.tick(Thing.java:5) ~[example-1.0.jar%23123!/:?] {re:classloading}",
          "example-1.0.jar |Example Mod |example |1.0 |DONE |Manifest: NOSIGNATURE"},
         "example",
         "Example Mod",
         "example-1.0.jar"},
        {"only the game's and Java's frames",
         {"at net.minecraft.server.MinecraftServer.run(MinecraftServer.java:1)",
          "at java.base/java.lang.Thread.run(Thread.java:833)",
          "at MC-BOOTSTRAP/cpw.mods.modlauncher@10.0.9/cpw.mods.modlauncher.Launcher.run(Launcher.java:1)"},
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Culprit> culprit = culprit_of(c.report);
        ASSERT_EQ(culprit.has_value(), c.id.has_value()) << c.what;
        if (!culprit)
            continue;
        EXPECT_EQ(culprit->mod_id, *c.id) << c.what;
        EXPECT_EQ(culprit->name, *c.name) << c.what;
        EXPECT_EQ(culprit->file, *c.file) << c.what;
    }
}

}  // namespace
}  // namespace quillmar
