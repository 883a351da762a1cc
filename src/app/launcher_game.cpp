// The play pipeline and the game it starts.
#include <QTimer>

#include "app/launcher.h"
#include "app/main_window.h"
#include "core/text.h"
#include "core/user_error.h"
#include "launch/exit_report.h"
#include "launch/play_pipeline.h"
#include "launch/play_setup.h"
#include "ui/detached.h"
#include "ui/window_front.h"

namespace quillmar {

namespace {
constexpr int PROGRESS_FRAME_MS = 100;
constexpr int FAILURE_TOAST_MS = 5200;
}  // namespace

void Launcher::play() {
    // A game that has ended but whose report is still on its way: the new request replaces that
    // report, which must not land in the middle of it.
    if (_game_proc && !_game_proc->running()) {
        _game_exit_handled_gen = _game_proc_generation;
        _game_proc.reset();
    }
    if (!_ctx->authenticated || trim(_ctx->auth_token()).empty()) {
        toast("Сессия закончилась. Войди снова.", Tone::err);
        show_login_gate();
        return;
    }
    if (game_running()) {
        set_status("Игра уже запущена.", Tone::ok);
        toast("Игра уже запущена.", Tone::info);
        return;
    }
    // Two pipelines would write the same runtime, pack and game files at once.
    if (_play_preparing) {
        set_status("Игра уже готовится к запуску…", Tone::ok);
        return;
    }
    // Checked here, written by the worker: a state file's flush can take longer than a frame.
    try {
        LauncherSettings settings = validated_settings(settings_values);
        _ctx->state.with([&](LauncherState& s) { s["settings"] = std::move(settings); });
    } catch (const UserError& refusal) {
        toast(refusal.what(), Tone::err);
        return;
    }
    set_status("Готовим сборку…", Tone::ok);
    _play_preparing = true;
    auto progress = std::make_shared<ProgressLine>(system_clock());
    _progress = progress;
    _progress_shown = 0;
    if (!_progress_timer) {
        _progress_timer = new QTimer(_root.get());
        _progress_timer->setInterval(PROGRESS_FRAME_MS);
        QObject::connect(_progress_timer, &QTimer::timeout, _root.get(), [this] { show_progress(false); });
    }
    _progress_timer->start();

    auto run = std::make_shared<PlayRun>();
    _play_run = run;
    auto finish = [this, post = _post, progress, run](bool started) {
        post([this, progress, started] { finish_play(progress, started); });
        run->finished();
    };
    ui::run_detached(
        "play",
        [this, ctx = _ctx, post = _post, progress, finish, sources = _play_sources, run] {
            if (!ctx->state.save())
                toast("Настройки не удалось записать на диск: запуск пойдёт с ними, но они не сохранятся.",
                      Tone::warn);
            try {
                play_worker(play_steps(ctx, sources, *progress, game_handoff(), run->token()), *progress,
                            run->token());
            } catch (...) {
                const std::string text = failure_text(std::current_exception());
                progress->set_status(text, Tone::err);
                toast(text, Tone::err, FAILURE_TOAST_MS);
                finish(false);
                return;
            }
            finish(true);
        },
        [finish] { finish(false); });
}

void Launcher::show_progress(bool force) {
    if (!_progress)
        return;
    const ProgressView view = _progress->view();
    if (!force && view.revision == _progress_shown)
        return;
    _progress_shown = view.revision;
    set_status(QString::fromStdString(view.text), view.tone);
    if (!step_bar)
        return;
    step_bar->setVisible(view.bar.has_value());
    if (view.bar)
        step_bar->set_fraction(view.bar->maximum > 0
                                   ? std::optional<double>(static_cast<double>(view.bar->value) /
                                                           static_cast<double>(view.bar->maximum))
                                   : std::nullopt);
}

void Launcher::stop_progress() {
    _progress.reset();
    if (_progress_timer)
        _progress_timer->stop();
    if (step_bar)
        step_bar->hide();
}

void Launcher::finish_play(const std::shared_ptr<ProgressLine>& progress, bool started) {
    _play_preparing = false;
    if (_progress != progress)
        return;  // the game has ended already: its report stays on screen
    show_progress(true);
    stop_progress();
    // Withdrawn, not minimised: no window and no taskbar button while the game runs.
    if (started && settings_values.hide_on_play && game_running())
        _root->hide();
}

bool Launcher::game_running() const {
    return _game_proc && _game_proc->running();
}

GameHandoff Launcher::game_handoff() {
    return {
        .next_generation = [generation = _game_watch_generation] { return ++*generation; },
        .started =
            [this, post = _post](std::shared_ptr<platform::GameProcess> process, int generation) {
                post([this, process, generation] { game_started(process, generation); });
            },
        // The report reads the game's files, which anyone can make huge: it is made here, on the
        // watch thread, and only shown by the window.
        .exited =
            [this, post = _post, game_dir = _ctx->paths.game_dir](int generation, platform::ExitCode code) {
                post([this, generation, report = game_exit_report(game_dir, code)] {
                    on_game_exited(generation, report);
                });
            },
    };
}

void Launcher::game_started(const std::shared_ptr<platform::GameProcess>& process, int generation) {
    if (_game_exit_handled_gen == generation)
        return;  // it ended before this got here
    _game_proc = process;
    _game_proc_generation = generation;
}

void Launcher::on_game_exited(int generation, const GameExitReport& report) {
    if (generation != _game_watch_generation->load() || _game_exit_handled_gen == generation)
        return;
    _game_exit_handled_gen = generation;
    if (_game_proc_generation == generation)
        _game_proc.reset();
    if (_play_preparing)
        stop_progress();  // the game of the running request ended before the request did
    if (!_root->isVisible() || _root->isMinimized())
        ui::bring_to_front(*_root);
    set_status(QString::fromStdString(report.status), report.tone);
    if (report.toast)
        toast(*report.toast, Tone::err, GAME_EXIT_TOAST_MS);
}

}  // namespace quillmar
