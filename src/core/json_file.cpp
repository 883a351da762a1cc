#include "core/json_file.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/json_input.h"
#include "core/small_file.h"
#include "core/utf8.h"

namespace quillmar {

namespace fs = std::filesystem;

std::string dump_launcher_json(const Json& value) {
    return value.dump(2, ' ', true, Json::error_handler_t::replace);
}

namespace {

std::string temp_suffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    // Always twenty digits: the sweep of temporaries tells them from a player's "x.tmp-2".
    char digits[21];
    std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(rng()));
    return std::string(".tmp-") + digits;
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// `mode`: the new file's exact permissions (POSIX); without it, the default less the umask.
void write_and_sync(const fs::path& path, std::string_view bytes,
                    [[maybe_unused]] std::optional<unsigned> mode) {
#ifdef _WIN32
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        fail("cannot create file", path, errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
              _commit(_fileno(file)) == 0;
    int error = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        fail("cannot write file", path, error ? error : EIO);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode.value_or(0644));
    if (fd < 0)
        fail("cannot create file", path, errno);
    if (mode && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0) {
        int error = errno;
        ::close(fd);
        fail("cannot create file", path, error);
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            int error = written < 0 ? errno : EIO;
            ::close(fd);
            fail("cannot write file", path, error);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        fail("cannot write file", path, error);
    }
    if (::close(fd) != 0)
        fail("cannot write file", path, errno);
#endif
}

// The file a chain of links under `target` leads to (it may not exist yet); `target` itself
// when it isn't a link.
fs::path link_destination(const fs::path& target) {
    constexpr int MAX_LINKS = 40;  // as the system gives up on a loop
    fs::path at = target;
    for (int hops = 0; hops <= MAX_LINKS; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error)))
            return at;
        const fs::path next = fs::read_symlink(at);
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    fail("cannot write file", target, ELOOP);
}

// The permissions the new file takes: the ones asked for, else those of the file it replaces.
std::optional<unsigned> mode_for(const fs::path& destination, const std::optional<fs::perms>& asked) {
    if (asked)
        return static_cast<unsigned>(*asked & fs::perms::all);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(destination, error);
    if (error || !fs::is_regular_file(status))
        return std::nullopt;
    return static_cast<unsigned>(status.permissions() & fs::perms::all);
}

}  // namespace

void write_file_atomic(const fs::path& target, std::string_view bytes, const AtomicWrite& how) {
    const fs::path destination = how.through_link ? link_destination(target) : target;
    fs::path temp = destination;
    temp += temp_suffix();
    try {
        write_and_sync(temp, bytes, mode_for(destination, how.permissions));
        fs::rename(temp, destination);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

void write_json_file(const fs::path& target, const Json& value, const AtomicWrite& how) {
    write_file_atomic(target, dump_launcher_json(value), how);
}

std::optional<std::string> read_file_bytes(const fs::path& path) {
    try {
        return read_small_file(path, READ_FILE_LIMIT);
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
}

std::optional<Json> read_json_object(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes || !is_valid_utf8(*bytes))
        return std::nullopt;
    Json parsed = parse_json_limited(*bytes);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

}  // namespace quillmar
