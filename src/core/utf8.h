#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmar {

// The length of the well-formed UTF-8 sequence starting at `at` (no overlong forms, no
// surrogates, nothing beyond U+10FFFF), or 0.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// Strict UTF-8, by the rule above.
bool is_valid_utf8(std::string_view bytes);

// The text with every byte that starts no well-formed sequence dropped.
std::string drop_invalid_utf8(std::string_view bytes);

}  // namespace quillmar
