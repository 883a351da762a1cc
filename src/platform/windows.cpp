#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the other Win32 headers depend on it.
#include <dpapi.h>

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include "core/paths.h"
#include "platform/platform.h"

namespace quillmar::platform {

namespace fs = std::filesystem;

std::optional<std::string> dpapi_crypt(std::string_view bytes, CryptDirection direction) {
    DATA_BLOB input;
    input.cbData = static_cast<DWORD>(bytes.size());
    input.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    DATA_BLOB output{};
    BOOL ok = direction == CryptDirection::protect
                  ? CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output)
                  : CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output);
    if (!ok)
        return std::nullopt;
    std::optional<std::string> result;
    if (output.pbData)
        result.emplace(reinterpret_cast<const char*>(output.pbData), output.cbData);
    LocalFree(output.pbData);
    return result;
}

std::optional<std::uint64_t> total_physical_memory_bytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}

std::optional<std::uint64_t> free_disk_bytes(const fs::path& path) {
    const fs::path probe = nearest_existing(path);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(probe.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return static_cast<std::uint64_t>(available.QuadPart);
}

fs::path long_path_form(const fs::path& path) {
    // Only a name that exists has a long form; what follows it is kept as written.
    fs::path existing = path;
    fs::path rest;
    while (!existing.empty() && GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (existing == existing.root_path())
            return path;
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    if (existing.empty())
        return path;
    std::wstring long_form(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetLongPathNameW(existing.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
        if (length == 0)
            return path;
        if (length < long_form.size()) {
            long_form.resize(length);
            return rest.empty() ? fs::path(long_form) : fs::path(long_form) / rest;
        }
        long_form.resize(length);
    }
    return path;
}

bool is_reserved_file_name(std::string_view step) {
    // CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices whatever follows the first dot, and
    // with blanks before it.
    std::string base(step.substr(0, step.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
           base[3] <= '9';
}

fs::path::string_type file_system_key(const fs::path::string_type& path) {
    std::wstring key;
    key.reserve(path.size());
    const auto end_step = [&key] {
        while (!key.empty() && (key.back() == L'.' || key.back() == L' '))
            key.pop_back();
    };
    for (const wchar_t c : path) {
        if (c == L'\\' || c == L'/') {
            end_step();
            key.push_back(L'\\');
        } else {
            key.push_back(c);
        }
    }
    end_step();
    if (!key.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, key.data(), static_cast<int>(key.size()),
                      key.data(), static_cast<int>(key.size()), nullptr, nullptr, 0);
    return key;
}

std::optional<RegularFileStat> regular_file_stat(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: these attributes are the link's own; ask for the file it leads to.
        std::error_code error;
        const auto size = fs::file_size(path, error);
        const auto written = error ? fs::file_time_type() : fs::last_write_time(path, error);
        if (error)
            return std::nullopt;
        const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
        return RegularFileStat{static_cast<std::int64_t>(size),
                               std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()};
    }
    // FILETIME counts 100 ns steps since 1601.
    constexpr std::int64_t EPOCH_DIFFERENCE = 116444736000000000;
    const auto ticks = (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    return RegularFileStat{(static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                           (ticks - EPOCH_DIFFERENCE) * 100};
}

bool wait_for_pid_exit(long long pid, Clock::Duration timeout, Clock&) {
    if (pid <= 0)
        return true;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return true;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    DWORD result = WaitForSingleObject(process, static_cast<DWORD>(ms));
    CloseHandle(process);
    return result == WAIT_OBJECT_0;
}

namespace {

// The calling thread's last error, read at once before anything can change it.
Failure last_failure() {
    const DWORD code = GetLastError();
    return Failure{std::system_category().message(static_cast<int>(code)), static_cast<long>(code)};
}

}  // namespace

Done start_detached(const fs::path& program, const fs::path& working_dir) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    std::wstring command_line = L"\"" + program.wstring() + L"\"";
    const DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_BREAKAWAY_FROM_JOB;
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        working_dir.c_str(), &startup, &info))
        return last_failure();
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
}

void show_window_if_started_hidden(std::uintptr_t native_window) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if ((startup.dwFlags & STARTF_USESHOWWINDOW) && startup.wShowWindow == SW_HIDE)
        ShowWindow(reinterpret_cast<HWND>(native_window), SW_SHOWNORMAL);
}

Done replace_file(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return {};
    return last_failure();
}

// Windows keeps renames for the next start in a machine-wide list that only an administrator
// may write: a per-user install can't have one.
bool reboot_rename_supported() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

Done schedule_rename_at_reboot(const fs::path& from, const fs::path& to, bool replace_existing) {
    DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (replace_existing ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(from.c_str(), to.c_str(), flags))
        return {};
    return last_failure();
}

std::string host_arch() {
    USHORT process_machine = 0;
    USHORT native_machine = 0;
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    auto is_wow64_process2 = reinterpret_cast<IsWow64Process2Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2")));
    if (is_wow64_process2 && is_wow64_process2(GetCurrentProcess(), &process_machine, &native_machine)) {
        switch (native_machine) {
            case IMAGE_FILE_MACHINE_AMD64:
                return "x64";
            case IMAGE_FILE_MACHINE_ARM64:
                return "aarch64";
            case IMAGE_FILE_MACHINE_I386:
                return "x86";
            default:
                break;
        }
    }
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            return "x64";
        case PROCESSOR_ARCHITECTURE_ARM64:
            return "aarch64";
        case PROCESSOR_ARCHITECTURE_INTEL:
            return "x86";
        case PROCESSOR_ARCHITECTURE_ARM:
            return "arm";
        default:
            return "unknown";
    }
}

std::string os_version() {
    // GetVersionEx lies to programs without a compatibility manifest; ntdll tells the truth.
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!rtl_get_version || rtl_get_version(&info) != 0)
        return {};
    return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
}

fs::path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return fs::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

Done flush_file_system(const fs::path&) {
    // A volume flush needs administrator rights there: each file is flushed on its own.
    return Failure{std::system_category().message(ERROR_NOT_SUPPORTED), ERROR_NOT_SUPPORTED};
}

void release_free_heap() {}

void name_this_thread(std::string_view name) {
    // SetThreadDescription came with Windows 10 1607; older systems simply keep the thread unnamed.
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    auto set_description = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!set_description)
        return;
    int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
    set_description(GetCurrentThread(), wide.c_str());
}

}  // namespace quillmar::platform

#include <shellapi.h>

namespace quillmar::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(path_utf8(fs::path(wide[i])));
    LocalFree(wide);
    return arguments;
}

std::string environment_text(const char* name) {
    const std::wstring wide_name = u8path(name).wstring();
    std::wstring value(GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0), L'\0');
    if (value.empty())
        return {};
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size())));
    return path_utf8(fs::path(value));
}

}  // namespace quillmar::platform
