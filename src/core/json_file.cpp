#include "core/json_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "core/json_input.h"
#include "core/utf8.h"

namespace quillmar {

namespace fs = std::filesystem;

std::string dump_launcher_json(const Json& value) {
    return value.dump(2, ' ', true, Json::error_handler_t::replace);
}

namespace {

std::string temp_suffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return ".tmp-" + std::to_string(rng());
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void write_and_sync(const fs::path& path, std::string_view bytes) {
#ifdef _WIN32
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        fail("cannot create file", path, errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
              _commit(_fileno(file)) == 0;
    int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        fail("cannot write file", path, error ? error : EIO);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot create file", path, errno);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            int error = written < 0 ? errno : EIO;
            ::close(fd);
            fail("cannot write file", path, error);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        fail("cannot write file", path, error);
    }
    if (::close(fd) != 0)
        fail("cannot write file", path, errno);
#endif
}

}  // namespace

void write_file_atomic(const fs::path& target, std::string_view bytes) {
    fs::path temp = target;
    temp += temp_suffix();
    try {
        write_and_sync(temp, bytes);
        fs::rename(temp, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

void write_json_file(const fs::path& target, const Json& value) {
    write_file_atomic(target, dump_launcher_json(value));
}

std::optional<std::string> read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Block reads: a character at a time costs more than the parse of a large record.
    std::string bytes;
    std::error_code ignored;
    if (const auto size = fs::file_size(path, ignored); !ignored)
        bytes.reserve(static_cast<size_t>(size));
    char block[64 * 1024];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<size_t>(in.gcount()));
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::optional<Json> read_json_object(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes || !is_valid_utf8(*bytes))
        return std::nullopt;
    Json parsed = parse_json_limited(*bytes);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

}  // namespace quillmar
