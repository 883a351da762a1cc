#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quillmar::gamelib {

using Placeholders = std::map<std::string, std::string, std::less<>>;

// Replaces every "${name}" inside the text; names without a value stay as they are.
std::string substitute(std::string_view text, const Placeholders& values);

}  // namespace quillmar::gamelib
