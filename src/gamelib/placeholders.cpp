/*
 * Expands placeholders in a single pass from left to right; inserted values are not scanned again,
 * so a "${...}" inside a value stays literal.
 */
#include "gamelib/placeholders.h"

namespace quillmar::gamelib {

std::string substitute(std::string_view text, const Placeholders& values) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find("${", at);
        if (open == std::string_view::npos)
            break;
        // An opening without a closing brace ends the search, and the rest of the text is copied
        // unchanged below.
        size_t close = text.find('}', open + 2);
        if (close == std::string_view::npos)
            break;
        out.append(text.substr(at, open - at));
        // In "a${x}b", open is 1 and close is 4, so the name is the 1 character at position 3.
        auto value = values.find(text.substr(open + 2, close - open - 2));
        if (value != values.end())
            out += value->second;
        else
            out.append(text.substr(open, close - open + 1));
        at = close + 1;
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace quillmar::gamelib
