#include "provision/lossy_text.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/utf8.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& path, int error) {
    throw fs::filesystem_error("cannot read file", path, std::error_code(error, std::generic_category()));
}

}  // namespace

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
