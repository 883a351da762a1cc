#include "provision/lossy_text.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quillmar {

namespace fs = std::filesystem;

namespace {

// Length of the well-formed sequence starting at `at` (no overlong forms, no surrogates,
// nothing beyond U+10FFFF), or 0.
size_t sequence_length(std::string_view bytes, size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    size_t extra;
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
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return extra + 1;
}

[[noreturn]] void fail(const fs::path& path, int error) {
    throw fs::filesystem_error("cannot read file", path, std::error_code(error, std::generic_category()));
}

}  // namespace

std::string drop_invalid_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = sequence_length(bytes, at);
        if (length == 0) {
            ++at;
            continue;
        }
        text.append(bytes.substr(at, length));
        at += length;
    }
    return text;
}

std::optional<std::string> read_file_if_present(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        return std::nullopt;
    if (error)
        throw fs::filesystem_error("cannot read file", path, error);
    if (fs::is_directory(status))
        fail(path, EISDIR);
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file)
        fail(path, errno);
    std::string bytes;
    char buffer[16384];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    const int read_error = std::ferror(file) ? (errno ? errno : EIO) : 0;
    std::fclose(file);
    if (read_error)
        fail(path, read_error);
    return bytes;
}

std::optional<std::string> read_lossy_text(const fs::path& path) {
    std::optional<std::string> bytes = read_file_if_present(path);
    if (!bytes)
        return std::nullopt;
    return drop_invalid_utf8(*bytes);
}

}  // namespace quillmar
