#include <gtest/gtest.h>

#include "core/json_input.h"

namespace quillmar {
namespace {

std::string repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// `levels` arrays one inside another around `core`.
std::string arrays(int levels, std::string_view core = "1") {
    return repeat("[", levels) + std::string(core) + repeat("]", levels);
}

// `levels` objects one inside another: {"k": {"k": ... core ...}}.
std::string objects(int levels, std::string_view core = "1") {
    return repeat(R"({"k": )", levels) + std::string(core) + repeat("}", levels);
}

// Arrays and objects taking turns.
std::string mixed(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += i % 2 ? R"({"k": )" : "[";
        close.insert(0, i % 2 ? "}" : "]");
    }
    return open + "null" + close;
}

struct DepthCase {
    const char* name;
    std::string text;
    bool accepted;
};

std::vector<DepthCase> depth_cases() {
    const std::string full = arrays(JSON_DEPTH_LIMIT - 1);  // one level below the limit, once wrapped
    return {
        {"arrays at the limit", arrays(JSON_DEPTH_LIMIT), true},
        {"arrays one past", arrays(JSON_DEPTH_LIMIT + 1), false},
        {"objects at the limit", objects(JSON_DEPTH_LIMIT), true},
        {"objects one past", objects(JSON_DEPTH_LIMIT + 1), false},
        {"mixed one past", mixed(JSON_DEPTH_LIMIT + 1), false},
        {"a hundred thousand deep", arrays(100000), false},
        {"deep and unfinished", repeat("[", 100000), false},
        {"deep inside a member", R"({"servers": [{"name": )" + arrays(JSON_DEPTH_LIMIT) + "}]}", false},
        {"siblings each at the limit", "[" + full + "," + full + "]", true},
        // brackets in strings are text, whatever the escapes around them
        {"brackets in a string", R"({"name": ")" + repeat("[{", 1000) + R"("})", true},
        {"after an escaped quote", R"([")" + repeat(R"(\"[)", 1000) + R"("])", true},
        {"after a \\u escape", R"([")" + repeat(R"(\u0022[)", 1000) + R"("])", true},
        {"a key full of brackets", R"({")" + repeat("[", 1000) + R"(": 1})", true},
        // an escaped backslash ends in a real quote: what follows is outside the string again
        {"after an escaped backslash",
         R"([")" + repeat(R"(\\)", 3) + R"(", )" + arrays(JSON_DEPTH_LIMIT) + "]", false},
    };
}

// Too deep is malformed: refused the way the parser refuses broken text, in both forms.
TEST(JsonInput, TooDeepIsRefusedLikeMalformedText) {
    for (const auto& c : depth_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json_depth_within(c.text), c.accepted);
        const Json kept = parse_json_limited(c.text);
        EXPECT_EQ(kept.is_discarded(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(kept, Json::parse(c.text));
            EXPECT_EQ(parse_json_limited(c.text, OnMalformed::raise), kept);
        } else {
            EXPECT_THROW(parse_json_limited(c.text, OnMalformed::raise), Json::parse_error);
        }
    }
}

// Besides what the parser refuses itself: a NUL, which the library would take as the text's
// end (fuzzing found "{}\0[[[" read as "{}"), and numbers past a double's range, which it
// reports as another kind of exception (fuzzing found both).
TEST(JsonInput, MalformedTextIsRefusedAsTheParserRefusesIt) {
    using namespace std::string_literals;
    for (const std::string& text :
         {""s, "{"s, R"({"a": 1,})"s, "[1] [2]"s, R"(["\x"])"s, "nul"s, "{}\0"s, "{}\0[[[[[[[[[["s,
          "[\"a\0b\"]"s, "1e+300418"s, "[5555555e555]"s, R"({"size": -1e400})"s}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_TRUE(parse_json_limited(text).is_discarded());
        EXPECT_THROW(parse_json_limited(text, OnMalformed::raise), Json::parse_error);
    }
}

// The depth counted is the one the parser meets: a limit of n takes exactly n levels.
TEST(JsonInput, TheLimitCountsLevelsAsTheParserOpensThem) {
    for (int limit : {0, 1, 2, 7}) {
        SCOPED_TRACE(limit);
        EXPECT_TRUE(json_depth_within("1", limit));
        EXPECT_TRUE(json_depth_within(mixed(limit), limit));
        EXPECT_FALSE(json_depth_within(mixed(limit + 1), limit));
        EXPECT_TRUE(json_depth_within("[" + repeat("[]", 50) + "]", std::max(limit, 2)));
    }
}

}  // namespace
}  // namespace quillmar
