#include "core/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/confined_path.h"
#include "core/disk_space.h"
#include "core/file_links.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/user_error.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

struct ReadFree {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReadFree>;
using Writer = std::unique_ptr<struct archive, WriteFree>;

[[noreturn]] void refuse() {
    throw UserError(UNSAFE_ARCHIVE_PATH);
}

[[noreturn]] void fail(struct archive* a, const std::string& what) {
    const char* text = archive_error_string(a);
    throw std::runtime_error(what + ": " + (text ? text : "unknown archive error"));
}

Reader open_reader(const fs::path& path) {
    Reader reader(archive_read_new());
    if (!reader)
        throw std::bad_alloc();
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
#ifdef _WIN32
    const int opened = archive_read_open_filename_w(reader.get(), path.c_str(), 1 << 16);
#else
    const int opened = archive_read_open_filename(reader.get(), path.c_str(), 1 << 16);
#endif
    if (opened != ARCHIVE_OK)
        fail(reader.get(), "cannot open " + path_utf8(path));
    return reader;
}

// Returns false at the end of the archive.
bool next_header(struct archive* reader, archive_entry** entry) {
    const int status = archive_read_next_header(reader, entry);
    if (status == ARCHIVE_EOF)
        return false;
    if (status < ARCHIVE_WARN)
        fail(reader, "cannot read archive");
    return true;
}

std::optional<std::string> utf8_text(const char* utf8, const char* raw) {
    if (utf8)
        return std::string(utf8);
    if (raw)
        return std::string(raw);
    return std::nullopt;
}

// One member as checked, and what extracting it means.
struct Member {
    std::string path;  // normalized; "" is the destination itself
    unsigned type = 0;
    std::string symlink;   // a link's target as stored, with "/" for backslashes
    std::string hardlink;  // normalized, relative to the destination

    bool operator==(const Member&) const = default;
};

Member read_member(archive_entry* entry) {
    const auto name = utf8_text(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
    if (!name || name->empty())
        refuse();
    const auto path = normalize_relative_path(*name);
    if (!path)
        refuse();
    Member member{*path, static_cast<unsigned>(archive_entry_filetype(entry)), {}, {}};
    if (auto hardlink = utf8_text(archive_entry_hardlink_utf8(entry), archive_entry_hardlink(entry))) {
        // tar leaves the type of a hard link open (0)
        const auto target = normalize_relative_path(*hardlink);
        if (!target || target->empty() || member.path.empty() ||
            (member.type != 0 && member.type != AE_IFREG))
            refuse();
        member.hardlink = *target;
        return member;
    }
    if (member.type != AE_IFREG && member.type != AE_IFDIR && member.type != AE_IFLNK)
        refuse();  // devices, pipes, sockets
    if (member.path.empty() && member.type != AE_IFDIR)
        refuse();
    if (member.type == AE_IFLNK) {
        std::string target =
            utf8_text(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry)).value_or("");
        for (char& c : target)
            if (c == '\\')
                c = '/';
        member.symlink = std::move(target);
    }
    return member;
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Folders that a member may be written through: real folders, neither one of the archive's
// links nor a link already on disk (libarchive's SECURE_SYMLINKS refuses those mid-way, after
// earlier members were written). With links ruled out of every folder, the names can be
// judged as text.
class FolderCheck {
  public:
    FolderCheck(const fs::path& root, const std::vector<Member>& members) : _root(root) {
        for (const auto& member : members)
            if (member.type == AE_IFLNK)
                _links.insert(member.path);
    }

    bool is_link(const std::string& path) {
        if (path.empty())
            return false;
        if (_links.contains(path))
            return true;
        auto known = _on_disk.find(path);
        if (known == _on_disk.end()) {
            std::error_code ignored;
            const fs::path on_disk = _root / u8path(path);
            known = _on_disk.emplace(path, quillmar::is_link(on_disk, fs::symlink_status(on_disk, ignored)))
                        .first;
        }
        return known->second;
    }

    bool folders_are_real(const std::string& path) {
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (is_link(path.substr(0, slash)))
                return false;
        return true;
    }

  private:
    fs::path _root;
    std::set<std::string> _links;
    std::map<std::string, bool> _on_disk;
};

// Follows a link's target step by step from the link's folder: "" is the destination itself,
// nothing means outside or through another link.
std::optional<std::string> link_target(const Member& link, FolderCheck& folders) {
    const std::string& target = link.symlink;
    if (target.empty() || target.front() == '/' || target.find(':') != std::string::npos)
        return std::nullopt;
    std::string at = parent_of(link.path);
    std::string_view rest = target;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (step.empty() || step == ".")
            continue;
        // The step leaves `at`, which must be a real folder for the text to tell where it goes.
        if (folders.is_link(at))
            return std::nullopt;
        if (step == "..") {
            if (at.empty())
                return std::nullopt;
            at = parent_of(at);
        } else {
            at = at.empty() ? std::string(step) : at + "/" + std::string(step);
        }
    }
    return at;
}

void check_members(const std::vector<Member>& members, const fs::path& root) {
    FolderCheck folders(root, members);
    for (const auto& member : members) {
        if (!folders.folders_are_real(member.path))
            refuse();
        // A hard link to a link is that link under a new name, read from a folder of the
        // archive's choosing.
        if (!member.hardlink.empty() &&
            (!folders.folders_are_real(member.hardlink) || folders.is_link(member.hardlink)))
            refuse();
        if (member.type == AE_IFLNK && !link_target(member, folders))
            refuse();
    }
}

void copy_data(struct archive* reader, struct archive* writer, std::uint64_t& budget,
               const std::stop_token& stop) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
        throw_if_stopped(stop);
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        if (status < ARCHIVE_WARN)
            fail(reader, "cannot read archive");
        if (size > budget)
            throw UserError(ARCHIVE_TOO_LARGE, ErrorKind::integrity);
        budget -= size;
        // libarchive's disk writer reports a failed write() as a mere warning and would go on
        // to finish the member at its full size, with holes where the data should be.
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
            if (is_disk_full(archive_errno(writer)))
                throw_disk_full();
            fail(writer, "cannot write");
        }
    }
}

}  // namespace

struct ArchiveReader::Handle {
    Reader reader;
    fs::path path;
    ArchiveLimits limits;
    std::uint64_t members = 0;
    std::uint64_t bytes_left = 0;
};

ArchiveReader::ArchiveReader(const fs::path& archive, const ArchiveLimits& limits)
    : _handle(new Handle{open_reader(archive), archive, limits, 0, limits.max_bytes}) {}

ArchiveReader::~ArchiveReader() = default;

std::optional<ArchiveReader::Member> ArchiveReader::next() {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(_handle->reader.get(), &entry);
    if (status == ARCHIVE_EOF)
        return std::nullopt;
    if (_handle->members++ >= _handle->limits.max_members)
        throw UserError(ARCHIVE_TOO_LARGE, ErrorKind::integrity);
    if (status < ARCHIVE_WARN)
        fail(_handle->reader.get(), path_utf8(_handle->path));
    return Member{utf8_text(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry)).value_or(""),
                  archive_entry_filetype(entry) == AE_IFREG};
}

std::string ArchiveReader::read() {
    std::string bytes;
    char block[1 << 16];
    while (true) {
        const la_ssize_t got = archive_read_data(_handle->reader.get(), block, sizeof block);
        if (got < 0)
            fail(_handle->reader.get(), path_utf8(_handle->path));
        if (got == 0)
            return bytes;
        if (static_cast<std::uint64_t>(got) > _handle->bytes_left)
            throw UserError(ARCHIVE_TOO_LARGE, ErrorKind::integrity);
        _handle->bytes_left -= static_cast<std::uint64_t>(got);
        bytes.append(block, static_cast<size_t>(got));
    }
}

std::optional<std::uint64_t> declared_unpacked_bytes(const fs::path& archive, const ArchiveLimits& limits) {
    Reader reader = open_reader(archive);
    archive_entry* entry = nullptr;
    std::uint64_t total = 0;
    for (std::uint64_t members = 0; next_header(reader.get(), &entry); ++members) {
        if (members >= limits.max_members)
            throw UserError(ARCHIVE_TOO_LARGE, ErrorKind::integrity);
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        if (!archive_entry_size_is_set(entry))
            return std::nullopt;
        const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    }
    return total;
}

namespace {

std::vector<Member> checked_members(const fs::path& archive, const fs::path& root,
                                    const ArchiveLimits& limits) {
    std::vector<Member> members;
    {
        Reader reader = open_reader(archive);
        archive_entry* entry = nullptr;
        while (next_header(reader.get(), &entry)) {
            if (members.size() >= limits.max_members)
                throw UserError(ARCHIVE_TOO_LARGE, ErrorKind::integrity);
            members.push_back(read_member(entry));
        }
    }
    check_members(members, root);
    return members;
}

// Writes the checked members below `root` (resolved).
void extract(const fs::path& archive, const std::vector<Member>& members, const fs::path& root,
             const ArchiveLimits& limits, const UnpackWatch& watch) {
    Reader reader = open_reader(archive);
    Writer writer(archive_write_disk_new());
    if (!writer)
        throw std::bad_alloc();
    // Our own checks come first; these stay as a second line. Absolute names are allowed
    // because every name is rewritten under the resolved destination.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    archive_entry* entry = nullptr;
    std::uint64_t budget = limits.max_bytes;
    for (size_t index = 0; next_header(reader.get(), &entry); ++index) {
        throw_if_stopped(watch.stop);
        // The archive is read twice; what is written must be what was checked.
        if (index >= members.size() || !(read_member(entry) == members[index]))
            refuse();
        const Member& member = members[index];
        if (member.path.empty())
            continue;  // the destination itself
#ifdef _WIN32
        // libarchive writes Windows files by their wide name, which it would otherwise make from
        // UTF-8 through the ANSI code page: a Cyrillic user folder came out as an empty name.
        archive_entry_copy_pathname_w(entry, (root / u8path(member.path)).c_str());
        if (!member.hardlink.empty())
            archive_entry_copy_hardlink_w(entry, (root / u8path(member.hardlink)).c_str());
#else
        archive_entry_update_pathname_utf8(entry, path_utf8(root / u8path(member.path)).c_str());
        if (!member.hardlink.empty())
            archive_entry_update_hardlink_utf8(entry, path_utf8(root / u8path(member.hardlink)).c_str());
#endif
        if (member.hardlink.empty() && member.type == AE_IFLNK)
            archive_entry_update_symlink_utf8(entry, member.symlink.c_str());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            fail(writer.get(), "cannot extract " + member.path);
        // a streamed ZIP may not know the size up front
        copy_data(reader.get(), writer.get(), budget, watch.stop);
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            fail(writer.get(), "cannot extract " + member.path);
        if (watch.progress)
            watch.progress(index + 1, members.size());
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        fail(writer.get(), "cannot finish extracting");
}

}  // namespace

void safe_unpack(const fs::path& archive, const fs::path& destination, const ArchiveLimits& limits,
                 const UnpackWatch& watch) {
    throw_if_stopped(watch.stop);
    fs::create_directories(destination);
    // Resolved, so that no link in the destination's own path trips SECURE_SYMLINKS.
    const fs::path root = fs::canonical(destination);
    extract(archive, checked_members(archive, root, limits), root, limits, watch);
}

std::vector<StagedMember> safe_unpack_staged(const fs::path& archive, const fs::path& destination,
                                             const fs::path& staging, const ArchiveLimits& limits,
                                             const UnpackWatch& watch) {
    throw_if_stopped(watch.stop);
    fs::create_directories(destination);
    const fs::path root = fs::canonical(destination);
    const std::vector<Member> members = checked_members(archive, root, limits);
    if (!fs::create_directory(staging))
        throw std::runtime_error("the staging folder " + path_utf8(staging) + " exists already");
    extract(archive, members, fs::canonical(staging), limits, watch);

    std::vector<StagedMember> staged;
    staged.reserve(members.size());
    for (const Member& member : members) {
        if (member.path.empty())
            continue;
        const auto kind = member.type == AE_IFDIR   ? StagedMember::Kind::folder
                          : member.type == AE_IFLNK ? StagedMember::Kind::link
                                                    : StagedMember::Kind::file;
        staged.push_back({member.path, member.hardlink.empty() ? kind : StagedMember::Kind::file});
    }
    return staged;
}

}  // namespace quillmar
