#include "devserver/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace quillmar::devserver {

namespace {

constexpr time_t FIXED_TIME = 1700000000;  // 2023-11-14

struct Output {
    std::string bytes;
};

la_ssize_t append(struct archive*, void* user, const void* data, size_t size) {
    static_cast<Output*>(user)->bytes.append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

void check(struct archive* zip, int status) {
    if (status < ARCHIVE_WARN)
        throw std::runtime_error(std::string("zip: ") + archive_error_string(zip));
}

}  // namespace

std::string make_zip(const ZipEntries& entries) {
    Output output;
    std::unique_ptr<struct archive, decltype(&archive_write_free)> zip(archive_write_new(),
                                                                       archive_write_free);
    check(zip.get(), archive_write_set_format_zip(zip.get()));
    check(zip.get(), archive_write_set_bytes_in_last_block(zip.get(), 1));
    check(zip.get(), archive_write_open2(zip.get(), &output, nullptr, append, nullptr, nullptr));
    for (const auto& [name, bytes] : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_mtime(entry.get(), FIXED_TIME, 0);
        check(zip.get(), archive_write_header(zip.get(), entry.get()));
        if (!bytes.empty() && archive_write_data(zip.get(), bytes.data(), bytes.size()) < 0)
            check(zip.get(), ARCHIVE_FATAL);
    }
    check(zip.get(), archive_write_close(zip.get()));
    return output.bytes;
}

}  // namespace quillmar::devserver
