#pragma once

// For the process starters built on QProcess (process.cpp, game_process.cpp).

#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef Q_OS_WIN
#include "platform/windows_inherit_list.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace quillmar::platform {

#ifndef Q_OS_WIN
// In the child, between fork and exec: every descriptor above the standard three is closed by
// the exec. Many of this process's are not marked so (libcurl's sockets, files opened by
// libraries), and the game would keep them for its whole life. Marked rather than closed: Qt's
// own pipe that reports a failed exec must stay open until then. Only async-signal-safe calls.
inline void close_descriptors_at_exec() noexcept {
#ifdef CLOSE_RANGE_CLOEXEC
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    // Systems without close_range: each number up to the limit (within reason).
    constexpr rlim_t MOST = 65536;
    rlimit limit{};
    const rlim_t top =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < MOST ? limit.rlim_cur : MOST;
    for (int fd = 3; static_cast<rlim_t>(fd) < top; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}
#endif

// The program, its arguments (UTF-8) and its working folder, the way both starters give them.
inline void set_command(QProcess& process, const std::filesystem::path& program,
                        const std::vector<std::string>& arguments, const std::filesystem::path& working_dir) {
    QStringList list;
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    process.setProgram(QString::fromStdU16String(program.u16string()));
    process.setArguments(list);
    if (!working_dir.empty())
        process.setWorkingDirectory(QString::fromStdU16String(working_dir.u16string()));
}

// Nothing of this process but the standard streams reaches the child. On Windows the
// creation flags lose `clear_flags` and gain `set_flags` as well.
inline void keep_handles_from_child(QProcess& process, [[maybe_unused]] std::uint32_t clear_flags = 0,
                                    [[maybe_unused]] std::uint32_t set_flags = 0) {
#ifdef Q_OS_WIN
    auto inherit = std::make_shared<InheritList>();
    process.setCreateProcessArgumentsModifier(
        [inherit, clear_flags, set_flags](QProcess::CreateProcessArguments* args) {
            args->flags = (args->flags & ~static_cast<DWORD>(clear_flags)) | set_flags;
            if (inherit->attach(*args->startupInfo)) {
                args->startupInfo = inherit->startup_info();
                args->flags |= EXTENDED_STARTUPINFO_PRESENT;
            } else {
                args->inheritHandles = false;
            }
        });
#else
    process.setChildProcessModifier(close_descriptors_at_exec);
#endif
}

}  // namespace quillmar::platform
