#include "app/play_flow.h"

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <system_error>

#include "app/support_flow.h"
#include "core/user_error.h"
#include "launch/play_pipeline.h"
#include "session/server_list.h"
#include "session/sign_in.h"
#include "ui/detached.h"
#include "ui/window_front.h"

namespace quillmar {

namespace {
constexpr int FAILURE_TOAST_MS = 5200;
constexpr std::chrono::seconds STOP_WAIT{10};
}  // namespace

PlayFlow::PlayFlow(FlowServices services, PlaySources sources, const SettingsValues& settings,
                   std::function<void()> signed_out, std::function<void(DoctorAction)> act)
    : _services(std::move(services)),
      _sources(std::move(sources)),
      _settings(settings),
      _signed_out(std::move(signed_out)),
      _act(std::move(act)),
      _show(_services.status),
      _reach(_services.post, *this) {}

PlayFlow::~PlayFlow() {
    if (_run) {
        _run->request_stop();
        _run->wait_finished(STOP_WAIT);
    }
}

bool PlayFlow::accepted() {
    Context& ctx = *_services.ctx;
    if (!signed_in(ctx)) {
        _services.toast("Сессия закончилась. Войди снова.", Tone::err, std::nullopt);
        _signed_out();
        return false;
    }
    if (game_running()) {
        _services.status.set("Игра уже запущена.", Tone::ok);
        _services.toast("Игра уже запущена.", Tone::info, std::nullopt);
        return false;
    }
    // Two pipelines would write the same runtime, pack and game files at once.
    if (preparing()) {
        _services.status.set("Игра уже готовится к запуску…", Tone::ok);
        return false;
    }
    if (_guard)
        if (auto refusal = _guard()) {
            // The other job's progress takes the line back at once: the toast stays a while.
            _services.status.set(QString::fromStdString(*refusal), Tone::warn);
            _services.toast(*refusal, Tone::info, std::nullopt);
            return false;
        }
    // Checked here, written by the worker: a state file's flush can take longer than a frame.
    try {
        GameSettings settings = validated_settings(_settings);
        ctx.state.with([&](LauncherState& s) { s.settings = std::move(settings); });
    } catch (const UserError& refusal) {
        _services.toast(refusal.what(), Tone::err, std::nullopt);
        return false;
    }
    return true;
}

void PlayFlow::play() {
    if (!accepted())
        return;
    _services.status.set("Готовим сборку…", Tone::ok);
    // A game that has ended but whose report is still on its way belongs to the request this
    // one replaces: its report is dropped rather than landing in the middle of this one.
    _game.reset();
    _game_reported = false;
    auto run = std::make_shared<PlayRun>();
    _run = run;
    _run_finished = false;
    auto progress = _show.start([this] { cancel(); });

    const auto reach = _reach.handle();
    auto finish = [reach, run](bool started) {
        reach([run, started](PlayFlow& flow) { flow.finished(run, started); });
        run->finished();
    };
    // Past this the game is starting: "Отмена" would promise what a stop no longer does.
    auto launching = [reach, run] {
        reach([run](PlayFlow& flow) {
            if (run == flow._run)
                flow._show.withdraw_cancel();
        });
    };
    ui::run_detached(
        "play",
        [ctx = _services.ctx, reach, progress, finish, launching, sources = _sources, run,
         handoff = handoff(run), saving = _services.ctx->state.expect_save()] {
            if (!ctx->state.save())
                reach([](PlayFlow& flow) {
                    flow._services.toast(
                        "Настройки не удалось записать на диск: запуск пойдёт с ними, но они не сохранятся.",
                        Tone::warn, std::nullopt);
                });
            try {
                // Settled before the steps: the launch itself asks the server list nothing.
                std::optional<ServerInfo> server = server_to_join(*ctx);
                PlaySteps steps =
                    play_steps(ctx, sources, *progress, handoff, std::move(server), run->token());
                steps.launching = launching;
                // Closing the window stops the run too, but keeps what the next one resumes from.
                steps.discard_partial = [run, discard = std::move(steps.discard_partial)] {
                    if (run->cancelled() && discard)
                        discard();
                };
                play_worker(steps, *progress, run->token());
            } catch (...) {
                if (run->cancelled()) {
                    progress->set_status(PLAY_STOPPED, Tone::muted);
                    finish(false);
                    return;
                }
                const std::string text = failure_text(std::current_exception());
                progress->set_status(text, Tone::err);
                reach([text](PlayFlow& flow) { flow._services.toast(text, Tone::err, FAILURE_TOAST_MS); });
                finish(false);
                return;
            }
            finish(true);
        },
        [finish] { finish(false); });
}

GameHandoff PlayFlow::handoff(const std::shared_ptr<PlayRun>& run) {
    const auto reach = _reach.handle();
    return {
        .started =
            [reach, run](std::shared_ptr<platform::GameProcess> game) {
                reach([run, game](PlayFlow& flow) { flow.game_started(run, game); });
            },
        .exited =
            [reach, run](const GameExitReport& report) {
                reach([run, report](PlayFlow& flow) { flow.game_exited(run, report); });
            },
    };
}

void PlayFlow::cancel() {
    if (!preparing())
        return;
    _run->cancel();
    _show.withdraw_cancel();
    _show.say("Отменяем запуск…", Tone::muted);
}

void PlayFlow::finished(const std::shared_ptr<PlayRun>& run, bool started) {
    if (run != _run)
        return;
    _run_finished = true;
    if (!_show.active())
        return;  // the game has ended already: its report stays on screen
    _show.finish();
    // Withdrawn, not minimised: no window and no taskbar button while the game runs.
    if (started && _settings.hide_on_play && game_running())
        _services.window->hide();
}

void PlayFlow::game_started(const std::shared_ptr<PlayRun>& run,
                            std::shared_ptr<platform::GameProcess> game) {
    if (run != _run || _game_reported)
        return;  // replaced, or it ended before this got here
    _game = std::move(game);
}

void PlayFlow::game_exited(const std::shared_ptr<PlayRun>& run, const GameExitReport& report) {
    if (run != _run || _game_reported)
        return;
    _game_reported = true;
    _game.reset();
    if (!_run_finished)
        _show.drop();  // the game ended before its request did
    if (!_services.window->isVisible() || _services.window->isMinimized())
        ui::bring_to_front(*_services.window);
    std::string text = report.status;
    for (const Diagnosis& diagnosis : report.diagnoses)
        text += "\n" + diagnosis.text;
    _services.status.set(QString::fromStdString(text), report.tone);
    _services.status.set_actions(report_actions(report));
    if (report.toast)
        _services.toast(*report.toast, Tone::err, GAME_EXIT_TOAST_MS);
}

std::vector<StatusAction> PlayFlow::report_actions(const GameExitReport& report) const {
    std::vector<StatusAction> actions;
    std::vector<DoctorAction> offered;
    for (const Diagnosis& diagnosis : report.diagnoses) {
        if (!diagnosis.action || !_act ||
            std::find(offered.begin(), offered.end(), *diagnosis.action) != offered.end())
            continue;
        offered.push_back(*diagnosis.action);
        const std::string_view label = doctor_action_label(*diagnosis.action);
        const std::string_view name = doctor_action_name(*diagnosis.action);
        actions.push_back({QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                           [act = _act, action = *diagnosis.action] { act(action); },
                           "doctor_" + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))});
    }
    std::error_code ec;
    if (!report.output_log.empty() && std::filesystem::is_regular_file(report.output_log, ec))
        actions.push_back({"Журнал",
                           [log = report.output_log] {
                               QDesktopServices::openUrl(
                                   QUrl::fromLocalFile(QString::fromStdU16String(log.u16string())));
                           },
                           "game_output_log"});
    if (_support)
        actions.push_back(
            {SUPPORT_BUNDLE_LABEL, [copy = _support, report] { copy(report); }, "support_bundle"});
    return actions;
}

}  // namespace quillmar
