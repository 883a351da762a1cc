#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// Without the surrounding blanks (spaces, tabs, line breaks, form feeds): a view into `text`, or
// a copy.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

// Lower case for the Latin letters A-Z only: for digests, schemes, extensions and other
// machine words, whatever the process's locale.
std::string lower_ascii(std::string_view text);

// Equal but for the case of the Latin letters A-Z.
bool iequals(std::string_view a, std::string_view b);

// The text without the slashes at its end ("https://host/api//" -> "https://host/api").
std::string without_trailing_slashes(std::string_view text);

// Lower case for Latin and Cyrillic letters (Ё included); other characters stay.
std::string lower_case(std::string_view utf8);

// Percent-encodes everything but letters, digits and "-._~", so the text is one path segment.
std::string percent_encode_segment(std::string_view utf8);

}  // namespace quillmar
