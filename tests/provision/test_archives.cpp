#include "provision/test_archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace quillmar::test {

void write_archive(const std::filesystem::path& path, ArchiveFormat format,
                   const std::vector<ArchiveMember>& members) {
    struct archive* writer = archive_write_new();
    if (format == ArchiveFormat::zip) {
        archive_write_set_format_zip(writer);
    } else {
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_gzip(writer);
    }
    if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(writer));
    for (const auto& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, member.name.c_str());
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_mtime(entry, 1700000000, 0);
        using Kind = ArchiveMember::Kind;
        switch (member.kind) {
            case Kind::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, static_cast<la_int64_t>(member.body.size()));
                break;
            case Kind::folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                archive_entry_set_perm(entry, 0755);
                break;
            case Kind::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink_utf8(entry, member.link.c_str());
                break;
            case Kind::hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink_utf8(entry, member.link.c_str());
                break;
            case Kind::device:
                archive_entry_set_filetype(entry, AE_IFCHR);
                archive_entry_set_rdev(entry, 0x0103);
                break;
            case Kind::fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        if (archive_write_header(writer, entry) < ARCHIVE_WARN)
            throw std::runtime_error(std::string("writing ") + member.name + ": " +
                                     archive_error_string(writer));
        if (member.kind == Kind::file && !member.body.empty())
            archive_write_data(writer, member.body.data(), member.body.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

}  // namespace quillmar::test
