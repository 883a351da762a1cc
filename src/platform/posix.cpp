#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/paths.h"
#include "platform/platform.h"

extern char** environ;

namespace quillmar::platform {

namespace fs = std::filesystem;

std::optional<std::string> dpapi_crypt(std::string_view, CryptDirection) {
    return std::nullopt;
}

std::optional<std::uint64_t> total_physical_memory_bytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemTotal:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(9));
        std::uint64_t kib = 0;
        if (fields >> kib && kib > 0)
            return kib * 1024;
        return std::nullopt;
    }
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0)
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    return std::nullopt;
}

std::optional<std::uint64_t> free_disk_bytes(const fs::path& path) {
    const fs::path probe = nearest_existing(path);
    struct statvfs info {};
    if (::statvfs(probe.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

namespace {

// The null signal: a process that exists but belongs to someone else (EPERM) still runs.
bool pid_alive(long long pid) {
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return true;
    return errno == EPERM;
}

}  // namespace

bool wait_for_pid_exit(long long pid, Clock::Duration timeout, Clock& clock) {
    if (pid <= 0)
        return true;
    const auto deadline = clock.now() + timeout;
    while (pid_alive(pid)) {
        if (clock.now() >= deadline)
            return false;
        clock.sleep_for(std::chrono::milliseconds(500));
    }
    return true;
}

Done start_detached(const fs::path& program, const fs::path& working_dir) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    // A session of its own, so the new launcher outlives this one and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string program_text = program.string();
    char* argv[] = {program_text.data(), nullptr};
    pid_t child = 0;
    int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return Failure{std::generic_category().message(error), error};
    return {};
}

Done replace_file(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return Failure{std::generic_category().message(errno), errno};
}

fs::path::string_type file_system_key(const fs::path::string_type& path) {
    return path;
}

fs::path long_path_form(const fs::path& path) {
    return path;
}

bool is_reserved_file_name(std::string_view) {
    return false;
}

std::optional<RegularFileStat> regular_file_stat(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return RegularFileStat{
        static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool reboot_rename_supported() {
    return false;
}

Done schedule_rename_at_reboot(const fs::path&, const fs::path&, bool) {
    return Failure{std::generic_category().message(ENOSYS), ENOSYS};
}

std::string host_arch() {
    struct utsname name {};
    if (::uname(&name) != 0)
        return "unknown";
    std::string machine = name.machine;
    if (machine == "x86_64" || machine == "amd64")
        return "x64";
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
        return "x86";
    if (machine == "aarch64" || machine == "arm64")
        return "aarch64";
    if (machine.rfind("arm", 0) == 0)
        return "arm";
    return machine;
}

std::string os_version() {
    struct utsname name {};
    return ::uname(&name) == 0 ? std::string(name.release) : std::string();
}

fs::path executable_path() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

void show_window_if_started_hidden(std::uintptr_t) {}

Done flush_file_system(const fs::path& folder) {
#ifdef __linux__
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Failure{std::generic_category().message(errno), errno};
    const int result = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (result == 0)
        return {};
    return Failure{std::generic_category().message(error), error};
#else
    (void)folder;
    return Failure{std::generic_category().message(ENOSYS), ENOSYS};
#endif
}

void release_free_heap() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

void name_this_thread(std::string_view name) {
    // The kernel refuses names longer than 15 bytes instead of cutting them.
    std::string cut(name.substr(0, 15));
#ifdef __APPLE__
    ::pthread_setname_np(cut.c_str());
#else
    ::pthread_setname_np(::pthread_self(), cut.c_str());
#endif
}

}  // namespace quillmar::platform

namespace quillmar::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

std::string environment_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace quillmar::platform
