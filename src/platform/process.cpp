#include "platform/process.h"

#include <QProcess>
#include <QStringList>

#include "platform/child_process.h"

namespace quillmar::platform {

ProcessResult run_captured(const ProcessSpec& spec, std::chrono::milliseconds timeout) {
    ProcessResult result;
    QProcess process;
    QStringList arguments;
    for (const auto& argument : spec.arguments)
        arguments << QString::fromStdString(argument);
    process.setProgram(QString::fromStdU16String(spec.program.u16string()));
    process.setArguments(arguments);
    if (!spec.working_dir.empty())
        process.setWorkingDirectory(QString::fromStdU16String(spec.working_dir.u16string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    keep_handles_from_child(process, 0, spec.no_window ? CREATE_NO_WINDOW : 0);
#else
    keep_handles_from_child(process);
#endif
    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString().toStdString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        result.timed_out = process.state() != QProcess::NotRunning;
        if (result.timed_out) {
            process.kill();
            process.waitForFinished(-1);
        }
        result.error = process.errorString().toStdString();
    }
    result.output = process.readAll().toStdString();
    if (!result.timed_out && process.exitStatus() == QProcess::NormalExit)
        result.exit_code = process.exitCode();
    return result;
}

}  // namespace quillmar::platform
