#include "launch/support_bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/user_error.h"
#include "core/zip_writer.h"
#include "launch/game_output_log.h"
#include "launch/redaction.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This player's values, as they turn up in what the game and the launcher write.
const std::string TICKET = "tkt_9f8e7d6c5b4a39281706f5e4d3c2b1a0";
const std::string ACCESS_TOKEN = "qm_sess_Zx81Kp0wQ7mN3vB5yT2u";
const std::string BEARER = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJzdGV2ZSJ9.c2lnbmF0dXJl";
const std::string DEVICE_ID = "7c1d2e3f-4a5b-46c7-8d9e-0f1a2b3c4d5e";
const std::string PLAYER = "Steve_Q";
const std::string UUID = "0d041670-bd79-4629-8870-ff12fd72d41f";
const std::string HOME = "/home/tester.local";
const std::vector<std::string> ADDRESSES = {"192.168.1.23", "10.0.0.5", "203.0.113.77",
                                            "2001:db8:85a3::8a2e:370:7334", "fe80::1ff:fe23:4567:890a"};

Secrets secrets() {
    return Secrets{.tokens = {TICKET, ACCESS_TOKEN},
                   .device_id = DEVICE_ID,
                   .player_name = PLAYER,
                   .player_uuid = UUID,
                   .home_folders = {HOME}};
}

std::string upper_of(const std::string& text) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return upper;
}

// A log as a signed-in game writes one, every secret in the shapes it takes.
std::string leaky_log() {
    return "[18:20:01] [main/INFO] [cpw.mods.modlauncher.Launcher/MODLAUNCHER]: ModLauncher running: args "
           "[--username, " +
           PLAYER + ", --version, 1.20.1, --gameDir, " + HOME +
           "/.quillmar/game, --uuid, 0d041670bd7946298870ff12fd72d41f, "
           "--accessToken, " +
           ACCESS_TOKEN +
           ", --xuid, 2535431940910316]\n"
           "[18:20:02] [main/INFO]: Setting user: " +
           PLAYER + " (steve_q joined)\n" +
           "[18:20:03] [Netty Client IO #0/INFO]: Connecting to [/192.168.1.23:25565]\n" +
           "[18:20:03] [main/INFO]: session {\"token\": \"" + TICKET + "\", \"deviceId\": \"" + DEVICE_ID +
           "\", \"username\": \"" + PLAYER + "\"}\n" +
           "[18:20:04] [main/WARN]: HTTP 401 Authorization: Bearer " + BEARER + "\n" +
           "[18:20:05] [main/INFO]: peers 10.0.0.5, 203.0.113.77, 2001:db8:85a3::8a2e:370:7334 and " +
           "fe80::1ff:fe23:4567:890a\n" + "[18:20:06] [main/INFO]: C:\\Users\\Tester\\AppData\\Roaming is " +
           "/home/tester.local in wine, " + "UUID " + UUID + " upper " + upper_of(UUID) + "\n";
}

std::map<std::string, std::string> unzipped(const fs::path& zip) {
    std::map<std::string, std::string> members;
    ArchiveReader reader(zip);
    while (const auto member = reader.next())
        members[member->name] = reader.read();
    return members;
}

class SupportBundleTest : public testing::Test {
  protected:
    test::TempDir game;
    fs::path output_log;

    void SetUp() override {
        fs::create_directories(game / "logs");
        fs::create_directories(game / "crash-reports");
        fs::create_directories(game / "mods");
        output_log = game / "logs" / "game-output-2026-03-01_18-20-00.log";
        test::write_text(output_log, "");
        note_launch_command(
            output_log, {"/usr/bin/java", "-Xmx4096M", "-Duser.home=" + HOME, "--username", PLAYER, "--uuid",
                         UUID, "--accessToken", ACCESS_TOKEN, "--gameDir", HOME + "/game"});
        test::write_text(output_log, test::read_text(output_log) + leaky_log());
        test::write_text(game / "logs" / "latest.log", leaky_log());
        test::write_text(game / "crash-reports" / "crash-2026-03-01_18.22.04-client.txt",
                         "Description: Ticking entity\n" + leaky_log());
        test::write_text(game / "crash-reports" / "crash-2026-03-01_18.21.10-fml.txt",
                         "Description: Mod loading error has occurred\n" + leaky_log());
        test::write_text(game / "mods" / "create-1.20.1-0.5.1.f.jar", "jar bytes");
    }

    SupportBundleInput input() {
        return SupportBundleInput{
            .game_dir = game.path(),
            .output_log = output_log,
            .verdict = "Minecraft завершился (код 1). Crash-report: x.txt\nИгра упала у " + PLAYER,
            .diagnostics = "Папка игры: есть — " + HOME + "/game",
            .secrets = secrets()};
    }
};

// Every member of the archive, unzipped, is searched for every secret in every case it may be
// written in.
TEST_F(SupportBundleTest, NoSecretLeavesInTheArchive) {
    const SupportBundle bundle = write_support_bundle(input());
    EXPECT_EQ(bundle.path.parent_path(), game / "logs");
    EXPECT_TRUE(path_utf8(bundle.path.filename()).starts_with(SUPPORT_BUNDLE_PREFIX));
    const auto members = unzipped(bundle.path);
    for (const char* name : {"verdict.txt", "diagnostics.txt", "launch-command.txt", "game-output.log",
                             "latest.log", "crash-report.txt", "fml-report.txt", "mods.txt"})
        EXPECT_TRUE(members.count(name)) << name;
    std::vector<std::string> secrets = {TICKET,
                                        ACCESS_TOKEN,
                                        BEARER,
                                        DEVICE_ID,
                                        PLAYER,
                                        lower_ascii(PLAYER),
                                        UUID,
                                        "0d041670bd7946298870ff12fd72d41f",
                                        "2535431940910316",
                                        HOME,
                                        "tester.local"};
    secrets.insert(secrets.end(), ADDRESSES.begin(), ADDRESSES.end());
    for (const auto& [name, text] : members) {
        const std::string lower = lower_ascii(text);
        for (const std::string& secret : secrets)
            EXPECT_EQ(lower.find(lower_ascii(secret)), std::string::npos) << secret << " in " << name << ":\n"
                                                                          << text;
    }
    for (const std::string_view placeholder :
         {REDACTED_TOKEN, REDACTED_DEVICE, REDACTED_PLAYER, REDACTED_UUID, REDACTED_HOME, REDACTED_IP})
        EXPECT_NE(members.at("latest.log").find(placeholder), std::string::npos) << placeholder;
    // What staff need stays: the command, the causes, the mods.
    EXPECT_TRUE(members.at("launch-command.txt").starts_with("Quillmar launch: /usr/bin/java -Xmx4096M"));
    EXPECT_NE(members.at("crash-report.txt").find("Description: Ticking entity"), std::string::npos);
    EXPECT_NE(members.at("fml-report.txt").find("Mod loading error has occurred"), std::string::npos);
    EXPECT_NE(members.at("mods.txt").find("create-1.20.1-0.5.1.f.jar\t9\t"), std::string::npos);
    EXPECT_NE(members.at("verdict.txt").find("Minecraft завершился (код 1)."), std::string::npos);
    EXPECT_NE(members.at("latest.log").find("[/<ip>:25565]"), std::string::npos);
    EXPECT_EQ(bundle.summary.find(PLAYER), std::string::npos) << bundle.summary;
    EXPECT_TRUE(bundle.summary.starts_with("Quillmar ")) << bundle.summary;
}

TEST_F(SupportBundleTest, HugeLogsAreCutToTheirEnds) {
    std::string huge;
    while (huge.size() < 40u * 1024 * 1024)
        huge += "[18:20:07] [Render thread/INFO]: " + std::string(120, 'x') + "\n";
    test::write_text(game / "logs" / "latest.log",
                     huge + "[18:30:00] [Render thread/FATAL]: the last line\n");
    test::write_text(output_log, test::read_text(output_log) + huge);
    const SupportBundle bundle = write_support_bundle(input());
    EXPECT_LE(fs::file_size(bundle.path), 4u * 1024 * 1024);
    const auto members = unzipped(bundle.path);
    EXPECT_LE(members.at("latest.log").size(), SUPPORT_LOG_BYTES);
    EXPECT_TRUE(members.at("latest.log").ends_with("the last line\n"));
    EXPECT_TRUE(members.at("latest.log").starts_with("[18:20:07]"));  // from a line's start
}

// A file or folder swapped for a link to elsewhere is not followed.
TEST_F(SupportBundleTest, LinksAreNotFollowed) {
    test::TempDir elsewhere;
    test::write_text(elsewhere / "private.txt", "PRIVATE-NOTES-OF-THE-PLAYER");
    fs::remove(game / "logs" / "latest.log");
    fs::create_symlink(elsewhere / "private.txt", game / "logs" / "latest.log");
    fs::create_symlink(elsewhere / "private.txt", game / "mods" / "linked.jar");
    fs::create_symlink(elsewhere / "private.txt",
                       game / "crash-reports" / "crash-2026-03-02_00.00.00-client.txt");
    const auto members = unzipped(write_support_bundle(input()).path);
    for (const auto& [name, text] : members)
        EXPECT_EQ(text.find("PRIVATE-NOTES"), std::string::npos) << name;
    EXPECT_EQ(members.at("mods.txt").find("linked.jar"), std::string::npos);

    // The archive itself goes nowhere but the game's own logs folder.
    fs::rename(game / "logs", game / "logs-real");
    fs::create_directory_symlink(elsewhere.path(), game / "logs");
    try {
        write_support_bundle(input());
        ADD_FAILURE() << "wrote through a linked logs folder";
    } catch (const UserError& refusal) {
        EXPECT_STREQ(refusal.what(), SUPPORT_LOGS_LINKED);
    }
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(elsewhere.path()))
        written.push_back(entry.path().filename());
    EXPECT_EQ(written, std::vector<fs::path>{"private.txt"});
}

TEST_F(SupportBundleTest, TwoBundlesInOneSecondKeepBoth) {
    SupportBundleInput same = input();
    same.now = std::chrono::system_clock::now();
    const fs::path first = write_support_bundle(same).path;
    const fs::path second = write_support_bundle(same).path;
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
}

TEST(Redaction, WhatLooksLikeASecretGoesWhateverItsValue) {
    const Secrets none;
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"--accessToken abc123 --version 1", "--accessToken <token> --version 1"},
        {"[--uuid, 11112222333344445555666677778888, --xuid, 99]",
         "[--uuid, <player uuid>, --xuid, <token>]"},
        {"--accessToken, ❄❄❄❄❄❄❄❄, --x", "--accessToken, ❄❄❄❄❄❄❄❄, --x"},
        {"Authorization: Bearer a.b.c", "Authorization: Bearer <token>"},
        {"{\"localToken\":\"s3cr3t\",\"device_id\": \"d-1\"}",
         "{\"localToken\":\"<token>\",\"device_id\": \"<device id>\"}"},
        {"GET /api?token=q1w2&x=1", "GET /api?token=<token>&x=1"},
        // Versions are no addresses; loopback and times stay.
        {"jei-1.20.1-forge-15.2.0.27.jar v1.2.3.4 at 127.0.0.1 [12:00:01.123] 0.0.0.0:25565",
         "jei-1.20.1-forge-15.2.0.27.jar v1.2.3.4 at 127.0.0.1 [12:00:01.123] 0.0.0.0:25565"},
        {"from 8.8.8.8:53 and [::1] and 00:1a:2b:3c:4d:5e", "from <ip>:53 and [<ip>] and <ip>"},
        {"300.1.1.1 1.2.3", "300.1.1.1 1.2.3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redact(c.text, none), c.expected) << c.text;
    // A name only as a whole word: "Alex" in "Alexandria" stays.
    const Secrets alex{.player_name = "Alex"};
    EXPECT_EQ(redact("Alex joined Alexandria; alex left", alex), "<player> joined Alexandria; <player> left");
}

}  // namespace
}  // namespace quillmar
