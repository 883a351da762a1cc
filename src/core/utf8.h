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

// The same, with each such byte replaced by U+FFFD, so the reader still sees that something
// stood there.
std::string replace_invalid_utf8(std::string_view bytes);

// Well-formed UTF-8 text without its invisible format characters (Unicode's category Cf: the
// bidirectional embeddings, overrides and isolates U+202A–202E and U+2066–2069, the marks
// U+200E/200F/061C, zero-width characters, the byte order mark, tags and the like). Text from a
// log or a server goes through this before it is shown: a right-to-left override in another
// player's words would mirror every line after it. Bytes that start no sequence are kept as
// they are.
std::string strip_format_characters(std::string_view text);

// At most the first `count` characters of well-formed UTF-8 text; a sequence is never cut.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace quillmar
