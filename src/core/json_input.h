#pragma once

#include <string_view>

#include "core/json_rules.h"

namespace quillmar {

// How deep arrays and objects may nest in JSON the launcher reads. Real replies and files nest a
// handful of levels; the library copies, compares and dumps values recursively, so a value
// nested some ten thousand deep would exhaust a thread's stack.
inline constexpr int JSON_DEPTH_LIMIT = 64;

// True when no array or object in the text opens more than `limit` levels deep. Brackets inside
// strings don't count; the text needn't be valid JSON (the parser judges that).
bool json_depth_within(std::string_view text, int limit = JSON_DEPTH_LIMIT);

// What malformed text gives: a discarded value, as Json::parse(text, nullptr, false), or a
// thrown Json::parse_error (never another of the library's exceptions, whatever made the text
// unreadable: a number out of a double's range included).
enum class OnMalformed { discard, raise };

// The one way to parse JSON from outside or from disk. Text nesting deeper than
// JSON_DEPTH_LIMIT is malformed, refused before any value is built, and so is text holding a NUL
// byte: JSON has no place for one, and the library would read only what comes before it.
Json parse_json_limited(std::string_view text, OnMalformed on_malformed = OnMalformed::discard);

}  // namespace quillmar
