#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmar {

// Standard alphabet with padding.
std::string base64_encode(std::string_view bytes);
// Nothing for text that isn't canonical standard Base64 (wrong length, bad characters).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quillmar
