#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the other Win32 headers depend on it.
#include <aclapi.h>

#include <algorithm>
#include <system_error>
#include <vector>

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

Done restrict_to_owner(const fs::path& path) {
    const auto text = [](DWORD code) {
        return Failure{std::system_category().message(static_cast<int>(code)), static_cast<long>(code)};
    };
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return text(GetLastError());
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    const DWORD token_error = GetLastError();
    CloseHandle(token);
    if (!known)
        return text(token_error);

    std::error_code error;
    const bool folder = fs::is_directory(path, error);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = FILE_ALL_ACCESS;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = folder ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    PACL acl = nullptr;
    DWORD status = SetEntriesInAclW(1, &access, nullptr, &acl);
    if (status != ERROR_SUCCESS)
        return text(status);
    // Protected: the entries of the folders above (Users, Administrators …) no longer reach it.
    std::wstring name = path.wstring();
    status = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, acl, nullptr);
    LocalFree(acl);
    if (status != ERROR_SUCCESS)
        return text(status);
    return {};
}

std::optional<FileLock> FileLock::try_acquire(const fs::path& path) {
    // The lock is a byte range, not the open itself: an indexer or a virus scanner that has the
    // file open must not read as another launcher. A launcher of an older build opened it with
    // no sharing at all, which still reads as held. A link under the name is replaced, as on
    // other systems.
    if (const DWORD attributes = GetFileAttributesW(path.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveDirectoryW(path.c_str());
        else
            DeleteFileW(path.c_str());
    }
    HANDLE handle =
        open_file(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION)
            return std::nullopt;
        fail("cannot open lock file", path);
    }
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return std::nullopt;
        SetLastError(error);
        fail("cannot lock file", path);
    }
    return FileLock(reinterpret_cast<std::intptr_t>(handle));
}

FileLock::~FileLock() {
    if (_handle != -1)
        CloseHandle(handle_of(_handle));
}

}  // namespace quillmar::platform
