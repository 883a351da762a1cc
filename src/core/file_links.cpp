#include "core/file_links.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <system_error>

namespace quillmar {

namespace fs = std::filesystem;

bool is_link(const fs::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code ignored;
    return fs::is_symlink(fs::symlink_status(path, ignored));
#endif
}

bool is_link([[maybe_unused]] const fs::path& path, const fs::file_status& link_status) {
#ifdef _WIN32
    return fs::is_symlink(link_status) || is_link(path);
#else
    return fs::is_symlink(link_status);
#endif
}

bool is_link(const fs::directory_entry& entry) {
#ifdef _WIN32
    return is_link(entry.path());
#else
    // The type comes with the folder's listing: no look at the file.
    std::error_code error;
    return entry.is_symlink(error) || error;
#endif
}

fs::path resolved_path(const fs::path& path, std::error_code& error) {
#ifdef _WIN32
    // The longest part that exists, resolved by the system; the rest is plain names under it.
    fs::path existing = fs::absolute(path, error);
    if (error)
        return {};
    fs::path rest;
    while (GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (existing == existing.root_path() || existing.empty())
            return fs::weakly_canonical(path, error);
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    HANDLE handle = CreateFileW(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        return {};
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
    }
    CloseHandle(handle);
    if (length == 0 || length >= final.size()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    final.resize(length);
    if (final.starts_with(L"\\\\?\\UNC\\"))
        final = L"\\\\" + final.substr(8);
    else if (final.starts_with(L"\\\\?\\"))
        final = final.substr(4);
    fs::path resolved(final);
    return rest.empty() ? resolved : (resolved / rest).lexically_normal();
#else
    return fs::weakly_canonical(path, error);
#endif
}

}  // namespace quillmar
