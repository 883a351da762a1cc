#include "core/utf8.h"

#include <algorithm>

namespace quillmar {

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    std::size_t extra;
    unsigned code;
    unsigned min;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at <= extra)
        return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return extra + 1;
}

namespace {

unsigned decoded(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead;
    unsigned code = lead & (0x7F >> sequence.size());
    for (std::size_t k = 1; k < sequence.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    return code;
}

// Unicode 15's format characters (general category Cf).
bool is_format_character(unsigned code) {
    struct Range {
        unsigned first, last;
    };
    static constexpr Range FORMAT[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& range : FORMAT)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}

}  // namespace

std::string strip_format_characters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::max<std::size_t>(utf8_sequence_length(text, at), 1);
        const std::string_view sequence = text.substr(at, length);
        if (length == 1 || !is_format_character(decoded(sequence)))
            kept += sequence;
        at += length;
    }
    return kept;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        // Plain ASCII, most of any file the launcher reads, needs no decoding.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

namespace {

std::string repair_utf8(std::string_view bytes, std::string_view replacement) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            text.append(replacement);
            ++at;
            continue;
        }
        text.append(bytes.substr(at, length));
        at += length;
    }
    return text;
}

}  // namespace

std::string drop_invalid_utf8(std::string_view bytes) {
    return repair_utf8(bytes, "");
}

std::string replace_invalid_utf8(std::string_view bytes) {
    return repair_utf8(bytes, "\xEF\xBF\xBD");
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        const std::size_t length = utf8_sequence_length(text, at);
        at += length == 0 ? 1 : length;
    }
    return text.substr(0, at);
}

}  // namespace quillmar
