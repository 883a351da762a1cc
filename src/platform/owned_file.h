#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace quillmar::platform {

// A file only this process writes: created only where nothing stands under its name (a link
// included), or reopened for appending without following a link. Failures throw
// std::filesystem::filesystem_error with the system's text.
class OwnedFile {
  public:
    static OwnedFile create_new(const std::filesystem::path& path);
    // An existing regular file, positioned at its end.
    static OwnedFile open_append(const std::filesystem::path& path);

    OwnedFile(OwnedFile&& other) noexcept;
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile();

    void write(std::string_view bytes);
    // Cuts the file to its first `length` bytes; writing continues from there.
    void truncate(std::uint64_t length = 0);
    std::uint64_t size() const;
    // Everything written is on the disk, not only in the system's cache.
    void sync();
    void close();
    const std::filesystem::path& path() const { return _path; }

  private:
    OwnedFile(std::filesystem::path path, std::intptr_t handle) : _path(std::move(path)), _handle(handle) {}

    std::filesystem::path _path;
    std::intptr_t _handle = -1;
};

// Makes a rename or a new name in the folder durable where the system needs that (POSIX);
// nothing on Windows, where a renamed file's metadata is journalled with it.
void sync_folder(const std::filesystem::path& folder);

// Only the current user may open the file or folder from now on: permissions 0600 for a file and
// 0700 for a folder on POSIX; on Windows a DACL of its own (nothing inherited from above) that
// grants the user alone full access, passed on to what a folder holds and will hold. A failure
// carries the system's text.
Done restrict_to_owner(const std::filesystem::path& path);

// An exclusive lock on a file (created when missing), held until destroyed. Nothing when
// another holder, in this process or another, has it.
class FileLock {
  public:
    static std::optional<FileLock> try_acquire(const std::filesystem::path& path);

    FileLock(FileLock&& other) noexcept : _handle(other._handle) { other._handle = -1; }
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    ~FileLock();

  private:
    explicit FileLock(std::intptr_t handle) : _handle(handle) {}
    std::intptr_t _handle = -1;
};

}  // namespace quillmar::platform
