#include "platform/process.h"

#include <QProcess>
#include <algorithm>
#include <chrono>

#include "platform/child_process.h"

namespace quillmar::platform {

namespace {
constexpr std::chrono::milliseconds STOP_SLICE{50};
}  // namespace

ProcessResult run_captured(const ProcessSpec& spec, std::chrono::milliseconds timeout, std::stop_token stop) {
    ProcessResult result;
    QProcess process;
    set_command(process, spec.program, spec.arguments, spec.working_dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    keep_handles_from_child(process, 0, spec.no_window ? CREATE_NO_WINDOW : 0);
#else
    keep_handles_from_child(process);
#endif
    if (stop.stop_requested()) {
        result.stopped = true;
        result.error = "stopped before it started";
        return result;
    }
    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString().toStdString();
        return result;
    }
    result.started = true;
    // Waited for in slices, so that a stop ends the program soon whatever the time-out.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool finished = false;
    while (!finished) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stop.stop_requested())
            break;
        finished = process.waitForFinished(static_cast<int>(std::min(left, STOP_SLICE).count())) ||
                   process.state() == QProcess::NotRunning;
    }
    if (!finished) {
        const bool running = process.state() != QProcess::NotRunning;
        result.stopped = running && stop.stop_requested();
        result.timed_out = running && !result.stopped;
        if (running) {
            process.kill();
            process.waitForFinished(-1);
        }
        result.error = result.stopped ? "stopped" : process.errorString().toStdString();
    }
    result.output = process.readAll().toStdString();
    if (!result.timed_out && !result.stopped && process.exitStatus() == QProcess::NormalExit)
        result.exit_code = process.exitCode();
    return result;
}

}  // namespace quillmar::platform
