#include "core/small_file.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t BLOCK = 64 * 1024;

[[noreturn]] void fail(const char* what, const fs::path& path, std::error_code error) {
    throw fs::filesystem_error(what, path, error);
}

// Reads up to one byte past the limit through `read_some` (bytes read, 0 at the end, -1 on
// failure with the error in `error`), so that a file grown past it is told from one that
// just fits.
template <typename ReadSome>
std::string read_bounded(const fs::path& path, std::uint64_t expected, std::uint64_t max_bytes,
                         ReadSome read_some) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min(expected, max_bytes)));
    char block[BLOCK];
    for (;;) {
        const std::uint64_t room = max_bytes + 1 - bytes.size();
        std::error_code error;
        const long long got =
            read_some(block, static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, room)), error);
        if (got < 0)
            fail("cannot read file", path, error);
        if (got == 0)
            return bytes;
        bytes.append(block, static_cast<std::size_t>(got));
        if (bytes.size() > max_bytes)
            fail("file too large", path, std::make_error_code(std::errc::file_too_large));
    }
}

}  // namespace

#ifdef _WIN32

std::optional<std::string> read_small_file(const fs::path& path, std::uint64_t max_bytes) {
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        fail("cannot open file", path, std::error_code(static_cast<int>(error), std::system_category()));
    }
    struct Closer {
        HANDLE handle;
        ~Closer() { CloseHandle(handle); }
    } closer{handle};
    // A pipe or a console answers to a path too; only a file on a disk is read.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        fail("not a regular file", path, std::make_error_code(std::errc::invalid_argument));
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > max_bytes)
        fail("file too large", path, std::make_error_code(std::errc::file_too_large));
    return read_bounded(
        path, size, max_bytes, [handle](char* into, std::size_t room, std::error_code& error) {
            DWORD got = 0;
            if (!ReadFile(handle, into, static_cast<DWORD>(room), &got, nullptr)) {
                error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
                return -1LL;
            }
            return static_cast<long long>(got);
        });
}

#else

std::optional<std::string> read_small_file(const fs::path& path, std::uint64_t max_bytes) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer that may never come. It
    // changes nothing for a regular file.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail("cannot open file", path, std::error_code(errno, std::generic_category()));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        fail("cannot examine file", path, std::error_code(errno, std::generic_category()));
    if (S_ISDIR(status.st_mode))
        fail("not a regular file", path, std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(status.st_mode))
        fail("not a regular file", path, std::make_error_code(std::errc::invalid_argument));
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > max_bytes)
        fail("file too large", path, std::make_error_code(std::errc::file_too_large));
    return read_bounded(path, size, max_bytes, [fd](char* into, std::size_t room, std::error_code& error) {
        for (;;) {
            const ssize_t got = ::read(fd, into, room);
            if (got >= 0)
                return static_cast<long long>(got);
            if (errno != EINTR) {
                error = std::error_code(errno, std::generic_category());
                return -1LL;
            }
        }
    });
}

#endif

}  // namespace quillmar
