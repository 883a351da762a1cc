#include "core/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace quillmar {

struct ZipWriter::Handle {
    struct archive* archive = nullptr;
    std::string bytes;
    bool finished = false;

    ~Handle() {
        if (archive)
            archive_write_free(archive);
    }
};

namespace {

la_ssize_t append(struct archive*, void* data, const void* buffer, size_t length) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

[[noreturn]] void fail(struct archive* archive, const std::string& what) {
    const char* text = archive_error_string(archive);
    throw std::runtime_error(what + ": " + (text ? text : "libarchive failed"));
}

}  // namespace

ZipWriter::ZipWriter() : _handle(std::make_unique<Handle>()) {
    _handle->archive = archive_write_new();
    if (!_handle->archive)
        throw std::runtime_error("can't start a ZIP archive");
    if (archive_write_set_format_zip(_handle->archive) != ARCHIVE_OK ||
        archive_write_set_options(_handle->archive, "zip:compression=deflate,hdrcharset=UTF-8") <
            ARCHIVE_WARN ||
        archive_write_open2(_handle->archive, &_handle->bytes, nullptr, append, nullptr, nullptr) !=
            ARCHIVE_OK)
        fail(_handle->archive, "can't start a ZIP archive");
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::add(std::string_view name, std::string_view bytes, std::int64_t modified) {
    if (_handle->finished)
        throw std::logic_error("a finished ZIP archive takes no members");
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, std::string(name).c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_mtime(entry, modified, 0);
    const bool written = archive_write_header(_handle->archive, entry) >= ARCHIVE_WARN &&
                         (bytes.empty() || archive_write_data(_handle->archive, bytes.data(), bytes.size()) ==
                                               static_cast<la_ssize_t>(bytes.size()));
    archive_entry_free(entry);
    if (!written)
        fail(_handle->archive, "can't add " + std::string(name) + " to a ZIP archive");
}

std::string ZipWriter::finish() {
    if (!_handle->finished) {
        if (archive_write_close(_handle->archive) != ARCHIVE_OK)
            fail(_handle->archive, "can't finish a ZIP archive");
        _handle->finished = true;
    }
    return std::move(_handle->bytes);
}

}  // namespace quillmar
