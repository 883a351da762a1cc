#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quillmar {

inline constexpr const char* UNSAFE_ARCHIVE_PATH = "Пакет содержит недопустимый путь.";
inline constexpr const char* ARCHIVE_TOO_LARGE = "Архив распаковывается в слишком большой объём — отказ.";

// What an archive may expand to: far above a runtime or a pack, far below a full disk.
struct ArchiveLimits {
    std::uint64_t max_members = 200'000;
    std::uint64_t max_bytes = 16ull << 30;
};

// Extracts a ZIP or tar.gz archive into `destination` (made when missing), overwriting files
// that exist. Every member is checked before anything is written: names that are absolute,
// name a drive, climb out with "..", or lead outside through a link (one on disk or one of
// the archive's own), links whose target leads outside, hard links to links, and anything but
// files, folders and links are refused with UserError(UNSAFE_ARCHIVE_PATH), and then nothing is
// extracted.
// Backslashes in names count as separators. Other failures throw std::runtime_error with
// libarchive's text. More members or bytes (counted as written, whatever the headers claim)
// than `limits` allow: UserError(ARCHIVE_TOO_LARGE), with what was written so far left in place
// for the caller's clean-up. Needs a UTF-8 locale for non-ASCII names.
void safe_unpack(const std::filesystem::path& archive, const std::filesystem::path& destination,
                 const ArchiveLimits& limits = {});

// Reads a ZIP or tar.gz archive member by member, in archive order, within `limits`: more
// members, or more bytes read than they allow (counted as read, whatever the headers claim), throw
// UserError(ARCHIVE_TOO_LARGE). Other failures throw std::runtime_error with libarchive's text
// and the archive's path.
class ArchiveReader {
  public:
    struct Member {
        std::string name;  // as stored, UTF-8 where the archive says so
        bool regular_file = false;
    };

    explicit ArchiveReader(const std::filesystem::path& archive, const ArchiveLimits& limits = {});
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next member, nothing at the end.
    std::optional<Member> next();
    // The bytes of the member `next` returned last.
    std::string read();

  private:
    struct Handle;
    std::unique_ptr<Handle> _handle;
};

}  // namespace quillmar
