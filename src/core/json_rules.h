#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillmar {

using Json = nlohmann::ordered_json;

// The whole-number rule of the launcher's files: a JSON integer, a JSON fraction truncated
// toward zero, or a string holding an optionally signed decimal integer with blanks around it.
// Anything else (booleans included) is not a number. Values beyond 64 bits saturate, which
// keeps every clamp that follows correct.
std::optional<std::int64_t> whole_number(const Json& value);
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// The truth-value rule: false, null, 0, "", [] and {} are false; everything else is true.
bool truth_value(const Json& value);

// The member's text when it is a string, else "".
std::string string_member(const Json& object, const char* key);

std::int64_t clamp_number(std::int64_t value, std::int64_t low, std::int64_t high);

}  // namespace quillmar
