#pragma once

// Everything that differs between Windows and the other systems. Windows follows the
// product's own rules (DPAPI, GlobalMemoryStatusEx, creation flags, MoveFileExW); POSIX gives
// the nearest real equivalent or reports "unavailable" so that the caller's fallback applies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/expected.h"

namespace quillmar::platform {

enum class CryptDirection { protect, unprotect };

// The Data Protection API with no entropy, no prompt and flags 0 (only the same Windows user
// can open the blob). Nothing when the API is unavailable (every non-Windows system) or fails.
std::optional<std::string> dpapi_crypt(std::string_view bytes, CryptDirection direction);

// Total physical memory in bytes; nothing when it can't be read.
std::optional<std::uint64_t> total_physical_memory_bytes();

// Bytes available to this user on the volume holding the path (or its nearest existing parent).
std::optional<std::uint64_t> free_disk_bytes(const std::filesystem::path& path);

// A regular file's size and modification time (nanoseconds since the Unix epoch), from one
// look at the file, links followed (Windows: GetFileAttributesExW). Nothing for anything else or
// when it can't be examined.
struct RegularFileStat {
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
};
std::optional<RegularFileStat> regular_file_stat(const std::filesystem::path& path);

// A resolved path in the form the file system compares names in, so that two spellings of one
// file give one key: the path itself on POSIX; on Windows, each step without its trailing dots
// and blanks (which Win32 drops) and in upper case (NTFS folds case).
std::filesystem::path::string_type file_system_key(const std::filesystem::path::string_type& path);

// The path with every step that exists in its long form: on Windows an 8.3 alias such as
// QUILLM~1.JSO names the same file as its long name. The path itself elsewhere.
std::filesystem::path long_path_form(const std::filesystem::path& path);

// Whether Windows reads a file name as a device (CON, NUL, COM1 … whatever follows the dot), so
// that no file of that name can be made there. False elsewhere.
bool is_reserved_file_name(std::string_view step);

// True once the process is gone (or never existed); false when it still runs after the
// time-out. Ids of 0 or less count as exited at once.
bool wait_for_pid_exit(long long pid, Clock::Duration timeout, Clock& clock);

// Starts a program with no arguments in the given folder, detached from this process, with
// its standard streams on the null device and no handles inherited. On Windows it starts
// hidden, without a console window and outside this process's group and job. A failure carries
// the system's text.
Done start_detached(const std::filesystem::path& program, const std::filesystem::path& working_dir);

// Renames a file over another (Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING). A failure
// carries the system's text.
Done replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether renames can be scheduled for the next reboot (Windows only).
bool reboot_rename_supported();
// MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT (plus REPLACE_EXISTING when asked). A failure
// carries the last-error code as its code.
Done schedule_rename_at_reboot(const std::filesystem::path& from, const std::filesystem::path& to,
                               bool replace_existing);

// The machine's processor architecture as "x64", "x86", "aarch64", "arm" or the system's own name.
std::string host_arch();

// The system's version as version rules see it: "major.minor" on Windows ("10.0" on Windows 10
// and 11), the kernel release elsewhere; "" when it can't be read.
std::string os_version();

// Full path of the running executable.
std::filesystem::path executable_path();

// Windows applies the show state its starter asked for to the first window shown: a launcher
// restarted hidden after an update would stay invisible. Shows the window (given by its native
// handle) again when this process was started hidden; does nothing elsewhere.
void show_window_if_started_hidden(std::uintptr_t native_window);

// Whether flush_file_system can work on this system (Linux's syncfs).
#ifdef __linux__
inline constexpr bool FILE_SYSTEM_FLUSH = true;
#else
inline constexpr bool FILE_SYSTEM_FLUSH = false;
#endif

// Flushes everything written to the file system that holds `folder` to the disk. A failure (always,
// where FILE_SYSTEM_FLUSH is false) carries the system's text.
Done flush_file_system(const std::filesystem::path& folder);

// Hands memory freed by this process's allocator back to the system. glibc keeps freed large
// blocks in its arenas once its threshold for mapping them has grown, so a decoded picture can
// stay resident long after it is gone. Windows returns large blocks on its own: nothing there.
void release_free_heap();

// Names the calling thread for debuggers and process lists. Linux keeps only the first 15
// bytes of the name; failures are ignored.
void name_this_thread(std::string_view name);

}  // namespace quillmar::platform

namespace quillmar::platform {

// The command line as UTF-8 text, program name first (on Windows from the wide command
// line, so non-ASCII paths survive).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// An environment variable's value as UTF-8 text, "" when unset (on Windows from the wide
// environment: the C runtime's copy is in the ANSI code page, where a Cyrillic folder in PATH or
// JAVA_HOME turns into question marks).
std::string environment_text(const char* name);

}  // namespace quillmar::platform
