#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// Without the surrounding blanks (spaces, tabs, line breaks).
std::string trim(std::string_view text);

// Lower case for Latin and Cyrillic letters (Ё included); other characters stay.
std::string lower_case(std::string_view utf8);

// Percent-encodes everything but letters, digits and "-._~", so the text is one path segment.
std::string percent_encode_segment(std::string_view utf8);

// A number with a point and exactly `decimals` places, whatever the process's locale.
std::string fixed_point(double value, int decimals);

}  // namespace quillmar
