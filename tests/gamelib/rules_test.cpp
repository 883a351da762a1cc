/*
 * Pins down how rules_allow decides whether a library or launch argument applies to an
 * Environment. Rule lists come from two stored version files or are written inline, and each check
 * builds or adjusts an Environment with its own system name, version, arch or features. Together
 * the cases fix the semantics: a missing or empty list allows, a filled list starts from refusal,
 * and the last rule that applies decides. The malformed rules tried here end in refusal, not in an
 * exception.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "gamelib/environment.h"

namespace quillmar::gamelib {
namespace {

// Only the name differs from the Linux environment, so the default arch and features are the same
// on both.
Environment osx() {
    Environment environment = Environment::for_linux();
    environment.os_name = "osx";
    return environment;
}

// The result points into `version`, which has to outlive it. An unknown name throws, so a changed
// fixture fails the test loudly.
const Json& library_named(const Json& version, const std::string& name) {
    for (const auto& library : version["libraries"])
        if (library["name"] == name)
            return library;
    throw std::runtime_error("no library " + name);
}

// The argument object whose value starts with `first`.
const Json& argument_starting(const Json& arguments, const std::string& first) {
    for (const auto& argument : arguments)
        if (argument.is_object()) {
            const Json& value = argument["value"];
            // A value is either one string or a list of strings; for a list the first element is
            // compared, so an option is found by its flag and not by its operands.
            if ((value.is_string() ? value : value[0]) == first)
                return argument;
        }
    throw std::runtime_error("no argument " + first);
}

// One rule list with the verdict expected on four systems. `item` only labels a failure, and
// `rules` is held by value, so it doesn't depend on the document it came from.
struct RuleCase {
    const char* item;
    Json rules;
    bool windows;
    bool linux;
    bool mac;
    bool x86_windows;
};

// Real rules of Mojang's files; each decided for Windows, Linux and macOS (64-bit) and for a
// 32-bit Windows.
TEST(Rules, RealRulesOnEverySystem) {
    const Json v12 = test::fixture_json("minecraft/versions/1.12.2.json");
    const Json v20 = test::fixture_json("minecraft/versions/1.20.1.json");
    // In the first row both rules apply on macOS and the later disallow wins, while elsewhere only
    // the allow applies. natives-windows-x86 is allowed on 64-bit Windows too, because its rule
    // looks at the system's name and not its arch. -Xss1M is the one row where the two Windows
    // columns differ.
    const RuleCase cases[] = {
        {"lwjgl 2.9.4 (allow; disallow osx)",
         library_named(v12, "org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209")["rules"], true, true, false,
         true},
        {"lwjgl 2.9.2 (allow osx)",
         library_named(v12, "org.lwjgl.lwjgl:lwjgl:2.9.2-nightly-20140822")["rules"], false, false, true,
         false},
        {"natives-windows-x86 (allow windows)",
         library_named(v20, "org.lwjgl:lwjgl:3.3.1:natives-windows-x86")["rules"], true, false, false, true},
        {"natives-linux", library_named(v20, "org.lwjgl:lwjgl:3.3.1:natives-linux")["rules"], false, true,
         false, false},
        {"natives-macos-arm64", library_named(v20, "org.lwjgl:lwjgl:3.3.1:natives-macos-arm64")["rules"],
         false, false, true, false},
        {"-Xss1M (allow arch x86)", argument_starting(v20["arguments"]["jvm"], "-Xss1M")["rules"], false,
         false, false, true},
        {"-XstartOnFirstThread", argument_starting(v20["arguments"]["jvm"], "-XstartOnFirstThread")["rules"],
         false, false, true, false},
        {"--width (feature off)", argument_starting(v20["arguments"]["game"], "--width")["rules"], false,
         false, false, false},
        {"--demo (feature off)", argument_starting(v20["arguments"]["game"], "--demo")["rules"], false, false,
         false, false},
        {"no rules", Json(), true, true, true, true},
        {"empty rules", Json::array(), true, true, true, true},
        {"a rule that applies to nothing", Json::parse(R"([{"action": "allow", "os": {"name": "beos"}}])"),
         false, false, false, false},
        {"disallow alone", Json::parse(R"([{"action": "disallow"}])"), false, false, false, false},
        // found by fuzzing: an action of another type escaped as a JSON type error
        {"an action that isn't text", Json::parse(R"([{"action": "allow"}, {"action": 1}])"), false, false,
         false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules_allow(c.rules, Environment::for_windows()), c.windows) << c.item << " on Windows";
        EXPECT_EQ(rules_allow(c.rules, Environment::for_linux()), c.linux) << c.item << " on Linux";
        EXPECT_EQ(rules_allow(c.rules, osx()), c.mac) << c.item << " on macOS";
        EXPECT_EQ(rules_allow(c.rules, Environment::for_windows("x86")), c.x86_windows)
            << c.item << " on 32-bit";
    }
}

// `rules` is JSON text parsed in the loop. `features` holds the names that are switched on; a name
// missing from it counts as false.
struct FeatureCase {
    const char* rules;
    std::set<std::string> features;
    bool allowed;
};

// Every feature a rule names has to match. With "is_demo_user": false the empty set matches, and a
// set holding that name doesn't; with a and b both required, a alone isn't enough. A stated value
// that isn't a boolean, such as "yes", matches nothing even when the feature is on.
TEST(Rules, FeaturesMustHaveTheStatedValueAndUnsetMeansOff) {
    const FeatureCase cases[] = {
        {R"([{"action": "allow", "features": {"has_custom_resolution": true}}])",
         {"has_custom_resolution"},
         true},
        {R"([{"action": "allow", "features": {"has_custom_resolution": true}}])", {}, false},
        {R"([{"action": "allow", "features": {"is_demo_user": false}}])", {}, true},
        {R"([{"action": "allow", "features": {"is_demo_user": false}}])", {"is_demo_user"}, false},
        {R"([{"action": "allow", "features": {"a": true, "b": true}}])", {"a"}, false},
        {R"([{"action": "allow", "features": {"a": true, "b": true}}])", {"a", "b"}, true},
        {R"([{"action": "allow", "features": {"a": "yes"}}])", {"a"}, false},
    };
    for (const auto& c : cases) {
        Environment environment = Environment::for_linux();
        environment.features = c.features;
        EXPECT_EQ(rules_allow(Json::parse(c.rules), environment), c.allowed) << c.rules;
    }
}

// 1.16.5's rule for Windows 10 is searched as a regular expression in the system's version.
TEST(Rules, OsVersionIsARegularExpression) {
    // The raw string keeps both backslashes and JSON parsing leaves one, so the expression is
    // ^10\. with a literal dot.
    const Json rules =
        Json::parse(R"([{"action": "allow", "os": {"name": "windows", "version": "^10\\."}}])");
    Environment windows = Environment::for_windows();
    // This relies on for_windows() starting with a version that begins with "10."; the next check
    // replaces it with one that doesn't.
    EXPECT_TRUE(rules_allow(rules, windows));
    windows.os_version = "6.1";
    EXPECT_FALSE(rules_allow(rules, windows));
    // With no system name in the rule, the version alone decides, so the refusal can only come
    // from the unclosed expression.
    EXPECT_FALSE(rules_allow(Json::parse(R"([{"action": "allow", "os": {"version": "(["}}])"), windows))
        << "a broken expression applies to nothing";
    // The 400,000 parentheses are balanced, so the pattern isn't refused for its syntax. Handing
    // such deep nesting to a recursive regular expression compiler could exhaust the stack, which
    // is why length has to be checked first.
    const Json huge = {
        {{"action", "allow"}, {"os", {{"version", std::string(200'000, '(') + std::string(200'000, ')')}}}}};
    EXPECT_FALSE(rules_allow(huge, windows)) << "a rule longer than any real one applies to nothing";
}

// On 64-bit Linux all three rules apply and the last allows. On 32-bit Linux the arch rule drops
// out, leaving the disallow as the last. On 32-bit Windows only the first applies, so it allows.
TEST(Rules, LastApplyingRuleWins) {
    const Json rules = Json::parse(R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "linux"}},
                                       {"action": "allow", "os": {"arch": "x86_64"}}])");
    EXPECT_TRUE(rules_allow(rules, Environment::for_linux()));
    EXPECT_FALSE(rules_allow(rules, Environment::for_linux("x86")));
    EXPECT_TRUE(rules_allow(rules, Environment::for_windows("x86")));
}

}  // namespace
}  // namespace quillmar::gamelib
