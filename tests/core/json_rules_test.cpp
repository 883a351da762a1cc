#include <gtest/gtest.h>

#include "core/json_rules.h"

namespace quillmar {
namespace {

TEST(WholeNumber, FollowsTheRuleForEveryKindOfValue) {
    struct Case {
        Json value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {6144, 6144},
        {-3, -3},
        {7.9, 7},
        {-7.9, -7},
        {"1600", 1600},
        {"  +42\t", 42},
        {" -5 ", -5},
        {"1 600", std::nullopt},
        {"16.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {Json::array({1}), std::nullopt},
        {Json::object(), std::nullopt},
        {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"-99999999999999999999999", std::numeric_limits<std::int64_t>::min()},
        {Json(18446744073709551615ULL), std::numeric_limits<std::int64_t>::max()},
        {1e300, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whole_number(c.value), c.expected) << c.value.dump();
}

TEST(TruthValue, EmptyAndZeroAreFalseEverythingElseTrue) {
    const std::pair<Json, bool> cases[] = {
        {false, false},
        {nullptr, false},
        {0, false},
        {0.0, false},
        {"", false},
        {Json::array(), false},
        {Json::object(), false},
        {true, true},
        {1, true},
        {-1, true},
        {0.5, true},
        {"false", true},
        {"0", true},
        {Json::array({0}), true},
        {Json{{"a", 0}}, true},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(truth_value(value), expected) << value.dump();
}

}  // namespace
}  // namespace quillmar
