#include "core/json_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmar {

namespace {

constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
constexpr auto MIN = std::numeric_limits<std::int64_t>::min();

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t magnitude = 0;
    bool saturated = false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        int digit = c - '0';
        if (magnitude > (MAX - digit) / 10)
            saturated = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (saturated)
        return negative ? MIN : MAX;
    return negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> whole_number(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto u = value.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(MAX) ? MAX : static_cast<std::int64_t>(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        double d = std::trunc(value.get<double>());
        if (std::isnan(d))
            return std::nullopt;
        if (d >= 9.2e18)
            return MAX;
        if (d <= -9.2e18)
            return MIN;
        return static_cast<std::int64_t>(d);
    }
    if (value.is_string())
        return parse_whole_number(value.get_ref<const std::string&>());
    return std::nullopt;
}

bool truth_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
            return !value.empty();
        default:
            return true;
    }
}

std::string string_member(const Json& object, const char* key) {
    if (!object.is_object())
        return "";
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t clamp_number(std::int64_t value, std::int64_t low, std::int64_t high) {
    return std::clamp(value, low, high);
}

}  // namespace quillmar
