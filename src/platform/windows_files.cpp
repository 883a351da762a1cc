#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "platform/owned_file.h"

namespace quillmar::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path,
                               std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

HANDLE handle_of(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// FILE_FLAG_OPEN_REPARSE_POINT: a link under the name is opened itself, never followed.
HANDLE open_file(const fs::path& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

OwnedFile OwnedFile::create_new(const fs::path& path) {
    HANDLE handle = open_file(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE)
        fail("cannot create file", path);
    return OwnedFile(path, reinterpret_cast<std::intptr_t>(handle));
}

OwnedFile OwnedFile::open_append(const fs::path& path) {
    HANDLE handle = open_file(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE)
        fail("cannot open file", path);
    OwnedFile file(path, reinterpret_cast<std::intptr_t>(handle));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        fail("cannot examine file", path);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        fail("not a regular file", path);
    }
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle, zero, nullptr, FILE_END))
        fail("cannot open file", path);
    return file;
}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept : _path(std::move(other._path)), _handle(other._handle) {
    other._handle = -1;
}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
        if (_handle != -1)
            CloseHandle(handle_of(_handle));
        _path = std::move(other._path);
        _handle = other._handle;
        other._handle = -1;
    }
    return *this;
}

OwnedFile::~OwnedFile() {
    if (_handle != -1)
        CloseHandle(handle_of(_handle));
}

void OwnedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(_handle), bytes.data(), chunk, &written, nullptr))
            fail("cannot write file", _path);
        bytes.remove_prefix(written);
    }
}

void OwnedFile::truncate(std::uint64_t length) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(handle_of(_handle), end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_of(_handle)))
        fail("cannot truncate file", _path);
}

std::uint64_t OwnedFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_of(_handle), &size))
        fail("cannot examine file", _path);
    return static_cast<std::uint64_t>(size.QuadPart);
}

void OwnedFile::sync() {
    if (!FlushFileBuffers(handle_of(_handle)))
        fail("cannot flush file to disk", _path);
}

void OwnedFile::close() {
    if (_handle == -1)
        return;
    HANDLE handle = handle_of(_handle);
    _handle = -1;
    if (!CloseHandle(handle))
        fail("cannot close file", _path);
}

void sync_folder(const fs::path&) {}

std::optional<FileLock> FileLock::try_acquire(const fs::path& path) {
    // No sharing: a second open of the lock file, from any process, fails while this one lives.
    HANDLE handle = open_file(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION)
            return std::nullopt;
        fail("cannot open lock file", path);
    }
    return FileLock(reinterpret_cast<std::intptr_t>(handle));
}

FileLock::~FileLock() {
    if (_handle != -1)
        CloseHandle(handle_of(_handle));
}

}  // namespace quillmar::platform
