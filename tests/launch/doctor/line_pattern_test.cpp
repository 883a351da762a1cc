#include "launch/doctor/line_pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmar {
namespace {

using Captures = LinePattern::Captures;

TEST(LinePattern, MatchesAndCaptures) {
    struct Case {
        const char* pattern;
        std::string line;
        std::optional<Captures> expected;
    };
    const Case cases[] = {
        {"heap space", "Exception: java.lang.OutOfMemoryError: Java heap space", Captures{}},
        {"heap space", "Java heap spac", std::nullopt},
        {"({mod}) has failed", "Just Enough Items (jei) has failed to load", Captures{{"mod", "jei"}}},
        // The first "(" leads nowhere: the next place is tried.
        {"({mod}) has failed", "Mod (Beta) Edition (foo) has failed", Captures{{"mod", "foo"}}},
        {"'{a}', by '{b}'", "Mod ID: 'geckolib', by 'mymod'", Captures{{"a", "geckolib"}, {"b", "mymod"}}},
        // A word stops at a blank or a quote.
        {"mod '{a}' end", "mod 'two words' end", std::nullopt},
        {"range '{r}'", "range '[4.2.0,)'", Captures{{"r", "[4.2.0,)"}}},
        {"files: {f*}", "files: a.jar, b.jar", Captures{{"f", "a.jar, b.jar"}}},
        // A word capture at the end takes the whole word, and no more than its limit.
        {"modid {m}", "for modid create extra", Captures{{"m", "create"}}},
        {"modid {m}", "for modid " + std::string(LinePattern::MAX_WORD + 1, 'x'), std::nullopt},
        {"modid {m}", "for modid ", std::nullopt},
        // A number stops where its digits and dots do: the bracket after it is no part of it.
        {"major version {v#}", "(IllegalArgumentException: Unsupported class file major version 60)",
         Captures{{"v", "60"}}},
        {"version {v#}), only", "file version 65.0), only recognizes", Captures{{"v", "65.0"}}},
        {"version {v#}", "major version sixty", std::nullopt},
        {"version {v#} or", "version 47.1.3-beta or above", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinePattern(c.pattern).match(c.line), c.expected) << c.pattern << " on " << c.line;
}

TEST(LinePattern, TextCaptureIsCutToItsLimit) {
    const auto captures = LinePattern("files: {f*}").match("files: " + std::string(1000, 'a'));
    ASSERT_TRUE(captures);
    EXPECT_EQ(captures->front().second.size(), LinePattern::MAX_TEXT);
}

TEST(LinePattern, MalformedPatternsAreRefused) {
    for (const char* pattern : {"", "{mod} first", "a {unclosed", "a {} b", "a {x}{y}"})
        EXPECT_THROW(LinePattern{pattern}, std::invalid_argument) << pattern;
}

TEST(LinePattern, HostileLinesEndInNoMatch) {
    // Chat can fill a line with the pattern's beginning; only so many starts are tried.
    const LinePattern pattern("Mod ID: '{a}', Requested by: '{b}'");
    std::string line;
    while (line.size() < 4096)
        line += "Mod ID: 'x";
    EXPECT_FALSE(pattern.match(line));
    std::string decoys;
    for (std::size_t i = 0; i + 1 < LinePattern::MAX_STARTS; ++i)
        decoys += "(x ";
    EXPECT_TRUE(LinePattern("({m}) has failed").match(decoys + "(jei) has failed"));
    EXPECT_FALSE(LinePattern("({m}) has failed").match(decoys + "(x (jei) has failed"));
}

}  // namespace
}  // namespace quillmar
