#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/confined_path.h"
#include "provision/pack/pack_meta.h"

namespace quillmar {

struct FileStatSig {
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;  // since the Unix epoch, as the file system keeps it
};

// Nothing when the path is not a regular file that can be examined.
std::optional<FileStatSig> file_stat_sig(const std::filesystem::path& path);

// The file's size and time when it is there with the expected (lower-case) digest, else
// nothing; pack_file_matches without a second look at the file.
std::optional<FileStatSig> matching_stat_sig(const std::filesystem::path& path, std::string_view digest,
                                             const PackFileFingerprint* fingerprint);

// Whether the file is there with the expected (lower-case) digest. A fingerprint recorded for
// that digest with the file's current size and time answers without reading the file.
// Throws when hashing fails.
bool pack_file_matches(const std::filesystem::path& path, const std::string& digest,
                       const std::optional<PackFileFingerprint>& fingerprint);

// The digest, lower-cased, with the file's size and time now (0 and 0 when it is missing).
PackFileFingerprint pack_file_fingerprint(const std::filesystem::path& path, std::string_view digest);

inline constexpr const char* PATCH_PATH_ESCAPES = "patch path escapes game directory";
// Followed by the path and a full stop: a name Windows reads as a device (NUL, AUX, COM1 …).
inline constexpr const char* RESERVED_FILE_NAME =
    "Сборка содержит файл с именем, которое Windows не разрешает: ";

// A metadata path resolved under `root` (see ConfinedRoot); UserError(PATCH_PATH_ESCAPES) for
// one that leads outside.
std::filesystem::path pack_path(ConfinedRoot& root, std::string_view relative);
// pack_path for a file: the root itself is refused too, and so are the launcher's own files
// (is_launcher_file), wherever the path leads once resolved and by whatever name (an 8.3 alias
// on Windows). On Windows a name the system reads as a device is refused with
// UserError(RESERVED_FILE_NAME + path + "."), since no sync could ever write it.
std::filesystem::path pack_file_path(ConfinedRoot& root, std::string_view relative);

// The pack's list is looked at in slices of this many files at least, one a thread.
inline constexpr size_t PACK_CHECK_SLICE = 256;

std::filesystem::path safe_patch_path(const std::filesystem::path& destination, std::string_view relative);

}  // namespace quillmar
