/*
 * Checks how a Forge install profile is turned into processor runs, with classpath, arguments and
 * expected outputs. The main test parses the log of a real install into the same shape and
 * compares the two as text, so logged_setting() has to give the same folders the log was written
 * with. The other tests cover outputs, the server side and profiles that must be refused.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/user_error.h"
#include "fixtures.h"
#include "gamelib/forge_profile.h"

namespace quillmar::gamelib {
namespace {

// The real installer's log of 1.20.1-47.4.0 (same processors as 47.4.20), on its player's
// machine: what each client processor got.
struct LoggedProcessor {
    std::vector<std::string> classpath;
    std::vector<std::string> args;
};

// Cuts at each comma and blank: "--task, X, --input" gives three arguments. The rest after the
// last separator is added at the end, so text without one comes back as a single argument. An
// argument that held ", " itself would be split.
std::vector<std::string> split_args(const std::string& text) {
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end; (end = text.find(", ", start)) != std::string::npos; start = end + 2)
        args.push_back(text.substr(start, end - start));
    args.push_back(text.substr(start));
    return args;
}

// Reads the log line by line. "MainClass:" opens a new processor, and the lines after it fill the
// last one opened, so it has to come before the classpath and arguments of its block.
std::vector<LoggedProcessor> logged_processors() {
    std::vector<LoggedProcessor> processors;
    std::string log = test::fixture_text("forge/installer-1.20.1-47.4.0.log.excerpt.txt");
    // 47.4.0 → 47.4.20: the only difference in these lines is the patched jar's name.
    for (size_t at; (at = log.find("1.20.1-47.4.0/")) != std::string::npos;)
        log.replace(at, 14, "1.20.1-47.4.20/");
    // The loop ends because the new text doesn't contain the old one; 20 is the length of the text
    // looked for, as 14 is above.
    for (size_t at; (at = log.find("forge-1.20.1-47.4.0-")) != std::string::npos;)
        log.replace(at, 20, "forge-1.20.1-47.4.20-");
    std::istringstream lines(log);
    bool in_classpath = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  MainClass:")) {
            processors.emplace_back();
        } else if (line == "  Classpath:") {
            in_classpath = true;
            // Skips the reset at the end of the loop, so the indented lines that follow still
            // count as classpath.
            continue;
        } else if (line.starts_with("  Args: ")) {
            // 8 is the length of "  Args: ", and the 4 below is the indent of a classpath line.
            processors.back().args = split_args(line.substr(8));
        } else if (in_classpath && line.starts_with("    ")) {
            processors.back().classpath.push_back(line.substr(4));
            continue;
        }
        // Any other line ends the classpath, so indented lines elsewhere in the log aren't
        // collected.
        in_classpath = false;
    }
    return processors;
}

// Filled by position, so the order of the fields matters. The separator is given as '/' and not
// taken from the machine, which keeps the paths equal to the log's on any system.
ProcessorSetting logged_setting() {
    return {
        GameLayout("/home/fiuba/.minecraft", '/'),           "client",
        "/home/fiuba/.minecraft/versions/1.20.1/1.20.1.jar", "/home/fiuba/forge-1.20.1-47.4.20-installer.jar",
        "/tmp/forge_installer10775800946649876925",          "1.20.1"};
}

TEST(ProcessorPlan, ClientProcessorsMatchTheRealInstallersLog) {
    const Json profile = test::fixture_json("forge/1.20.1-47.4.20/install_profile.json");
    const auto plans = plan_processors(profile, logged_setting());
    const auto logged = logged_processors();
    // Both counts are checked before the loop, which indexes the two lists together; an excerpt
    // that no longer parses would otherwise pass with nothing compared.
    ASSERT_EQ(logged.size(), 6u);
    ASSERT_EQ(plans.size(), 6u) << "4 of the 10 are for the server";
    for (size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(plans[i].classpath, logged[i].classpath) << "processor " << i;
        EXPECT_EQ(plans[i].args, logged[i].args) << "processor " << i;
    }
}

TEST(ProcessorPlan, OutputsResolveToPathsAndDigests) {
    const auto plans =
        plan_processors(test::fixture_json("forge/1.20.1-47.4.20/install_profile.json"), logged_setting());
    const std::string client =
        "/home/fiuba/.minecraft/libraries/net/minecraft/client/1.20.1-20230612.114412/";
    using Outputs = std::vector<std::pair<std::string, std::string>>;
    // The jar stays a maven coordinate, while the outputs are already full paths, each with the
    // digest its file should have.
    EXPECT_EQ(plans[3].jar, "net.minecraftforge:jarsplitter:1.1.4");
    EXPECT_EQ(plans[3].outputs, (Outputs{{client + "client-1.20.1-20230612.114412-slim.jar",
                                          "de86b035d2da0f78940796bb95c39a932ed84834"},
                                         {client + "client-1.20.1-20230612.114412-extra.jar",
                                          "8c5a95cbce940cfdb304376ae9fea47968d02587"}}));
    // A processor may declare no outputs; its list is then empty, which is not an error.
    for (size_t i : {0u, 1u, 2u, 4u, 5u})
        EXPECT_TRUE(plans[i].outputs.empty()) << i;
}

TEST(ProcessorPlan, DataEntriesOfTheSide) {
    const Json profile = test::fixture_json("forge/1.20.1-47.4.20/install_profile.json");
    // Names come as the installer's zip has them, without a leading slash, and the other side's
    // file isn't asked for.
    EXPECT_EQ(installer_data_entries(profile, "client"), std::vector<std::string>{"data/client.lzma"});
    EXPECT_EQ(installer_data_entries(profile, "server"), std::vector<std::string>{"data/server.lzma"});
}

TEST(ProcessorPlan, ServerSideGetsItsOwnProcessorsAndVariables) {
    // Starts from the client's setting and changes the side and the game folder. The installer's
    // path stays, which is why the first argument checked below still lies in the old home folder.
    ProcessorSetting server = logged_setting();
    server.side = "server";
    server.layout = GameLayout("/srv/mc", '/');
    const auto plans =
        plan_processors(test::fixture_json("forge/1.20.1-47.4.20/install_profile.json"), server);
    ASSERT_EQ(plans.size(), 9u) << "3 for the server only, 6 for both";
    EXPECT_EQ(plans[0].args[3], "/home/fiuba/forge-1.20.1-47.4.20-installer.jar") << "{INSTALLER}";
    // A variable is replaced within a longer text too: {ROOT}/run.sh becomes /srv/mc/run.sh.
    EXPECT_EQ(plans[0].args[7], "/srv/mc/run.sh") << "{ROOT} inside a longer value";
}

TEST(ProcessorPlan, BadProfilesFailClearly) {
    const char* profiles[] = {
        // a key nobody defines must not reach a tool as literal text
        R"({"processors": [{"jar": "a:b:1", "args": ["{NOPE}"]}]})",
        // an installer member that climbs out of the scratch folder
        R"({"data": {"X": {"client": "/../../etc/passwd"}}, "processors": []})",
        // a library coordinate that climbs out of libraries/
        R"({"processors": [{"jar": "a:..:1", "args": []}]})",
        // an output digest that is not one
        R"({"processors": [{"jar": "a:b:1", "args": [], "outputs": {"/x": "'nope'"}}]})",
    };
    // The setting is a good one, so each error comes from the profile. The second has no
    // processors at all, so its data has to be checked even when nothing uses it.
    for (const char* profile : profiles)
        EXPECT_THROW(plan_processors(Json::parse(profile), logged_setting()), UserError) << profile;
}

TEST(ProcessorPlan, ProfileFieldsAreChecked) {
    const auto profile = parse_forge_profile(test::fixture_text("forge/1.20.1-47.4.20/install_profile.json"));
    EXPECT_EQ(profile.version_id, "1.20.1-forge-47.4.20");
    EXPECT_EQ(profile.minecraft, "1.20.1");
    // The leading slash is gone, so the value can be looked up in the installer as it is.
    EXPECT_EQ(profile.version_entry, "version.json");
    // Text that isn't JSON, an object with nothing but spec 0, a version that would step out of
    // its folder, and a json member that climbs. Broken JSON has to arrive as a UserError as well,
    // not as the parser's own exception.
    for (const char* bad :
         {"not json", R"({"spec": 0})", R"({"spec": 1, "version": "../x", "minecraft": "1.20.1",
                             "json": "/version.json"})",
          R"({"spec": 1, "version": "v", "minecraft": "1.20.1", "json": "/../version.json"})"})
        EXPECT_THROW(parse_forge_profile(bad), UserError) << bad;
}

}  // namespace
}  // namespace quillmar::gamelib
