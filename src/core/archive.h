#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quillmar {

inline constexpr const char* UNSAFE_ARCHIVE_PATH = "Пакет содержит недопустимый путь.";
inline constexpr const char* ARCHIVE_TOO_LARGE = "Архив распаковывается в слишком большой объём — отказ.";

// What an archive may expand to: far above a runtime or a pack, far below a full disk.
struct ArchiveLimits {
    std::uint64_t max_members = 200'000;
    std::uint64_t max_bytes = 16ull << 30;
};

// What an extraction heeds and tells: a stop ends it between blocks with
// UserError(RUN_ABANDONED), what was written so far left for the caller; `progress` hears the
// members written of all, after each one.
struct UnpackWatch {
    std::stop_token stop{};
    std::function<void(std::uint64_t done, std::uint64_t total)> progress{};
};

// Extracts a ZIP or tar.gz archive into `destination` (made when missing), overwriting files
// that exist. Every member is checked before anything is written: names that are absolute,
// name a drive, climb out with "..", or lead outside through a link (one on disk or one of
// the archive's own), links whose target leads outside, hard links to links, and anything but
// files, folders and links are refused with UserError(UNSAFE_ARCHIVE_PATH), and then nothing is
// extracted.
// Backslashes in names count as separators. A disk that fills up: UserError(DISK_FULL). Any
// member whose data could not be written whole fails the extraction. Other failures throw
// std::runtime_error with libarchive's text. More members or bytes (counted as written, whatever the headers
// claim) than `limits` allow: UserError(ARCHIVE_TOO_LARGE), with what was written so far left in place for
// the caller's clean-up. Needs a UTF-8 locale for non-ASCII names.
void safe_unpack(const std::filesystem::path& archive, const std::filesystem::path& destination,
                 const ArchiveLimits& limits = {}, const UnpackWatch& watch = {});

// A member as written below a staging folder, for the caller to move into place.
struct StagedMember {
    enum class Kind { folder, file, link };
    std::string path;  // relative, "/"-separated, normalized
    Kind kind = Kind::file;
};

// safe_unpack with every check judged against `destination` (its links on disk included), but
// the members written below `staging`, a folder that must not exist yet: `destination` itself is
// not touched, so an extraction stopped or refused half-way changes nothing there. Returns the
// members in archive order (folders, files and links; hard links count as files). The caller
// removes `staging` whatever happens.
std::vector<StagedMember> safe_unpack_staged(const std::filesystem::path& archive,
                                             const std::filesystem::path& destination,
                                             const std::filesystem::path& staging,
                                             const ArchiveLimits& limits = {}, const UnpackWatch& watch = {});

// What the archive's files come to once unpacked, as its own directory declares it (a ZIP's
// central directory, a tar's headers), without writing anything; nothing when a member's size is
// not declared. Within `limits` as ArchiveReader counts members. An unpack within that much is
// made sure of by passing it as ArchiveLimits::max_bytes: an archive that declared less than it
// holds is then refused.
std::optional<std::uint64_t> declared_unpacked_bytes(const std::filesystem::path& archive,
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
