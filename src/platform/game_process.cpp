#include "platform/game_process.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <exception>
#include <future>
#include <iostream>
#include <system_error>

#include "core/bounded_log.h"
#include "core/exception_text.h"
#include "core/user_error.h"
#include "platform/child_process.h"
#include "platform/named_thread.h"
#include "platform/platform.h"

namespace quillmar::platform {

namespace {

// How often a bounded output file is looked at: a game printing flat out fills some tens of
// MB a second at most.
constexpr int OUTPUT_CHECK_MS = 2000;

void configure(QProcess& process, const GameProcessSpec& spec) {
    set_command(process, spec.program, spec.arguments, spec.working_dir);
    if (!spec.environment.empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : spec.environment)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        process.setProcessEnvironment(environment);
    }
    // Pipes nobody reads would stall the game once they fill up: its output goes to a file the
    // system writes for it, or to the launcher's own streams.
    if (spec.output_file.empty()) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(QString::fromStdU16String(spec.output_file.u16string()),
                                      QIODevice::Append);
    }
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
#ifdef Q_OS_WIN
    // Qt hides the console of every program a windowed process starts; whether the game gets
    // one is decided by the caller's flags alone.
    keep_handles_from_child(process, CREATE_NO_WINDOW, spec.creation_flags);
#else
    keep_handles_from_child(process);
#endif
}

ExitCode exit_code_of(const QProcess& process) {
    if (process.state() != QProcess::NotRunning)
        return std::nullopt;
#ifdef Q_OS_WIN
    // Qt hands the DWORD over as an int: an access violation would read as a negative number.
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(process.exitCode()));
#else
    // After a signal Qt reports the signal's number as the code; a killed game must not read
    // as a clean exit, so it becomes negative, as a shell's wait status would tell it apart.
    if (process.exitStatus() == QProcess::CrashExit)
        return -static_cast<std::int64_t>(process.exitCode() == 0 ? 1 : process.exitCode());
    return process.exitCode();
#endif
}

}  // namespace

ExitCode GameProcess::exit_code() const {
    if (!_ended.load() || !_has_code.load())
        return std::nullopt;
    return _code.load();
}

void GameProcess::watch(std::shared_ptr<GameProcess> self, GameProcessSpec spec, ExitHandler on_exit,
                        std::function<void(std::optional<std::string>)> started) {
    bool announced = false;
    auto process = std::make_unique<QProcess>();
    try {
        configure(*process, spec);
        process->start();
        if (!process->waitForStarted(-1)) {
            announced = true;
            started(process->errorString().toStdString());
            return;
        }
        self->_pid = process->processId();
        announced = true;
        started(std::nullopt);

        const bool bounded = !spec.output_file.empty() && spec.output_limit > 0;
        while (process->state() != QProcess::NotRunning) {
            if (process->waitForFinished(bounded ? OUTPUT_CHECK_MS : -1))
                break;
            // Without a bound only a failed wait gets here: nothing more to wait for.
            if (!bounded || process->state() == QProcess::NotRunning)
                break;
            bound_log_file(spec.output_file, spec.output_limit);
        }
        // What came after the last look, too.
        if (bounded)
            bound_log_file(spec.output_file, spec.output_limit);
    } catch (...) {
        if (!announced) {
            started(exception_text(std::current_exception()));
            return;
        }
    }

    const ExitCode code = exit_code_of(*process);
    // Destroying a QProcess kills what it runs: a game the wait lost track of goes on untouched.
    if (process->state() == QProcess::NotRunning)
        process.reset();
    else
        static_cast<void>(process.release());

    if (code) {
        self->_code = *code;
        self->_has_code = true;
    }
    self->_ended = true;
    try {
        if (on_exit)
            on_exit(code);
    } catch (...) {
        std::cerr << "quillmar: game exit handler failed: " << exception_text(std::current_exception())
                  << std::endl;
    }
}

std::shared_ptr<GameProcess> GameProcess::start(const GameProcessSpec& spec, ExitHandler on_exit) {
    auto self = std::make_shared<GameProcess>();
    auto outcome = std::make_shared<std::promise<std::optional<std::string>>>();
    auto result = outcome->get_future();
    auto started = [outcome](std::optional<std::string> error) { outcome->set_value(std::move(error)); };
    // QProcess belongs to the thread that made it and waits without an event loop, so the whole
    // life of the process stays on the watch thread.
    try {
        start_named_thread(std::string(GAME_WATCH_THREAD_NAME),
                           [self, spec, on_exit = std::move(on_exit), started = std::move(started)] {
                               watch(self, spec, on_exit, started);
                           });
    } catch (const std::system_error& error) {
        throw UserError(error.what(), ErrorKind::refused);
    }
    if (auto error = result.get())
        throw UserError(*error, ErrorKind::refused);
    return self;
}

}  // namespace quillmar::platform
