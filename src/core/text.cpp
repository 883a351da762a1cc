#include "core/text.h"

#include <charconv>

namespace quillmar {

std::string trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return "";
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string lower_case(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c + 32));
            continue;
        }
        // Two-byte Cyrillic capitals: U+0400..U+040F -> U+0450..U+045F, U+0410..U+042F -> U+0430..U+044F.
        if ((c == 0xD0) && i + 1 < utf8.size()) {
            auto d = static_cast<unsigned char>(utf8[i + 1]);
            unsigned code = 0x400 + (d & 0x3F);
            if (d >= 0x80 && d <= 0xBF) {
                if (code <= 0x40F)
                    code += 0x50;
                else if (code <= 0x42F)
                    code += 0x20;
                out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string percent_encode_segment(std::string_view utf8) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string fixed_point(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

}  // namespace quillmar
