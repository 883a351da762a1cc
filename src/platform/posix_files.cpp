#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/owned_file.h"

namespace quillmar::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

int open_checked(const fs::path& path, int flags, const char* what) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(what, path);
    return fd;
}

}  // namespace

OwnedFile OwnedFile::create_new(const fs::path& path) {
    return OwnedFile(path, open_checked(path, O_WRONLY | O_CREAT | O_EXCL, "cannot create file"));
}

OwnedFile OwnedFile::open_append(const fs::path& path) {
    OwnedFile file(path, open_checked(path, O_WRONLY | O_APPEND, "cannot open file"));
    struct stat status {};
    if (::fstat(static_cast<int>(file._handle), &status) != 0)
        fail("cannot examine file", path);
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        fail("not a regular file", path);
    }
    return file;
}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept : _path(std::move(other._path)), _handle(other._handle) {
    other._handle = -1;
}

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
        if (_handle >= 0)
            ::close(static_cast<int>(_handle));
        _path = std::move(other._path);
        _handle = other._handle;
        other._handle = -1;
    }
    return *this;
}

OwnedFile::~OwnedFile() {
    if (_handle >= 0)
        ::close(static_cast<int>(_handle));
}

void OwnedFile::write(std::string_view bytes) {
#ifdef __linux__
    // Writeback starts now, block by block, so the flush before the rename finds little left
    // to do instead of the whole file.
    const off_t start = ::lseek(static_cast<int>(_handle), 0, SEEK_CUR);
    const size_t length = bytes.size();
#endif
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(_handle), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write file", _path);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
#ifdef __linux__
    if (start >= 0)
        ::sync_file_range(static_cast<int>(_handle), start, static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WRITE);
#endif
}

void OwnedFile::truncate(std::uint64_t length) {
    const auto offset = static_cast<off_t>(length);
    if (::ftruncate(static_cast<int>(_handle), offset) != 0 ||
        ::lseek(static_cast<int>(_handle), offset, SEEK_SET) < 0)
        fail("cannot truncate file", _path);
}

std::uint64_t OwnedFile::size() const {
    struct stat status {};
    if (::fstat(static_cast<int>(_handle), &status) != 0)
        fail("cannot examine file", _path);
    return static_cast<std::uint64_t>(status.st_size);
}

void OwnedFile::sync() {
    if (::fsync(static_cast<int>(_handle)) != 0)
        fail("cannot flush file to disk", _path);
}

void OwnedFile::close() {
    if (_handle < 0)
        return;
    const int fd = static_cast<int>(_handle);
    _handle = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail("cannot close file", _path);
}

void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;  // best effort: the file itself is already on disk
    ::fsync(fd);
    ::close(fd);
}

Done restrict_to_owner(const fs::path& path) {
    std::error_code error;
    const fs::perms owner_only =
        fs::is_directory(path, error) ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    if (!error)
        fs::permissions(path, owner_only, fs::perm_options::replace, error);
    if (error)
        return Failure{error.message(), error.value()};
    return {};
}

std::optional<FileLock> FileLock::try_acquire(const fs::path& path) {
    // The launcher never makes a link under a lock's name: one there (left dangling, or brought
    // by an archive) is replaced by the lock file rather than followed or fatal.
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(path, ignored)))
        fs::remove(path, ignored);
    const int fd = open_checked(path, O_RDWR | O_CREAT, "cannot open lock file");
    // flock: held per open file, so two holders inside one process exclude each other too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return std::nullopt;
        errno = error;
        fail("cannot lock file", path);
    }
    return FileLock(fd);
}

FileLock::~FileLock() {
    if (_handle >= 0)
        ::close(static_cast<int>(_handle));  // releases the lock
}

}  // namespace quillmar::platform
