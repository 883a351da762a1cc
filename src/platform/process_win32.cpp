// run_captured for the build without Qt (the headless Windows build that scripts/check-windows
// runs under wine): the contract of process.cpp on CreateProcessW, both output streams on one
// pipe, the same quoting of arguments QProcess uses.
#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "core/paths.h"
#include "platform/process.h"
#include "platform/windows_inherit_list.h"

namespace quillmar::platform {

namespace {

std::string last_error_text() {
    return std::system_category().message(static_cast<int>(GetLastError()));
}

// One argument as CommandLineToArgvW reads it back: quoted when it holds a blank or a quote,
// backslashes doubled only before a quote.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

struct Handle {
    HANDLE value = nullptr;
    ~Handle() {
        if (value && value != INVALID_HANDLE_VALUE)
            CloseHandle(value);
    }
};

}  // namespace

ProcessResult run_captured(const ProcessSpec& spec, std::chrono::milliseconds timeout, std::stop_token stop) {
    ProcessResult result;
    if (stop.stop_requested()) {
        result.stopped = true;
        result.error = "stopped before it started";
        return result;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle read_end, write_end, null_input;
    if (!CreatePipe(&read_end.value, &write_end.value, &inheritable, 0)) {
        result.error = last_error_text();
        return result;
    }
    SetHandleInformation(read_end.value, HANDLE_FLAG_INHERIT, 0);
    null_input.value = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr);

    std::wstring command_line = quoted(spec.program.wstring());
    for (const auto& argument : spec.arguments)
        command_line += L" " + quoted(u8path(argument).wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input.value;
    startup.hStdOutput = write_end.value;
    startup.hStdError = write_end.value;
    PROCESS_INFORMATION info{};
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | (spec.no_window ? CREATE_NO_WINDOW : 0);
    InheritList inherit;
    const bool listed = inherit.attach(startup);
    if (listed)
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    if (!CreateProcessW(spec.program.c_str(), command_line.data(), nullptr, nullptr, listed ? TRUE : FALSE,
                        flags, nullptr, spec.working_dir.empty() ? nullptr : spec.working_dir.c_str(),
                        listed ? inherit.startup_info() : &startup, &info)) {
        result.error = last_error_text();
        return result;
    }
    Handle process{info.hProcess};
    CloseHandle(info.hThread);
    CloseHandle(write_end.value);
    write_end.value = nullptr;
    result.started = true;

    // The pipe is drained while waiting, so a talkative program can't stall on a full pipe; after
    // the end only what is already in it is read, as a grandchild may hold it open.
    auto drain = [&] {
        DWORD available = 0;
        char buffer[4096];
        while (PeekNamedPipe(read_end.value, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            DWORD got = 0;
            if (!ReadFile(read_end.value, buffer, sizeof buffer, &got, nullptr) || got == 0)
                return;
            result.output.append(buffer, got);
        }
    };
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
    for (;;) {
        drain();
        if (stop.stop_requested()) {
            result.stopped = WaitForSingleObject(process.value, 0) != WAIT_OBJECT_0;
            break;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            result.timed_out = WaitForSingleObject(process.value, 0) != WAIT_OBJECT_0;
            break;
        }
        if (WaitForSingleObject(process.value, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20))) ==
            WAIT_OBJECT_0)
            break;
    }
    if (result.timed_out || result.stopped) {
        TerminateProcess(process.value, 1);
        WaitForSingleObject(process.value, INFINITE);
        result.error = result.stopped ? "stopped" : "Process operation timed out";
    }
    drain();
    DWORD code = 0;
    if (!result.timed_out && !result.stopped && GetExitCodeProcess(process.value, &code))
        result.exit_code = static_cast<int>(code);
    return result;
}

}  // namespace quillmar::platform
