#include "core/json_input.h"

#include <optional>
#include <string>

namespace quillmar {

namespace {

// Where the first array or object opens deeper than `limit`, reading strings as the parser does.
std::optional<std::size_t> first_too_deep(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;  // an escaped quote or backslash can't end the string
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace

bool json_depth_within(std::string_view text, int limit) {
    return !first_too_deep(text, limit);
}

Json parse_json_limited(std::string_view text, OnMalformed on_malformed) {
    const bool raise = on_malformed == OnMalformed::raise;
    const auto refuse = [&](std::size_t at, const std::string& why) -> Json {
        if (!raise)
            return Json(Json::value_t::discarded);
        throw Json::parse_error::create(101, at + 1, why, nullptr);
    };
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return refuse(nul, "a NUL byte");
    if (const auto at = first_too_deep(text, JSON_DEPTH_LIMIT))
        return refuse(*at, "nested deeper than " + std::to_string(JSON_DEPTH_LIMIT) + " levels");
    try {
        return Json::parse(text, nullptr, raise);
    } catch (const Json::parse_error&) {
        throw;
    } catch (const Json::exception& error) {
        // The library reports a number past a double's range as out_of_range: to the reader it
        // is text that can't be read like any other.
        return refuse(0, error.what());
    }
}

}  // namespace quillmar
