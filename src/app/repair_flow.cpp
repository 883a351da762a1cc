#include "app/repair_flow.h"

#include "launch/play_pipeline.h"
#include "launch/repair_files.h"
#include "ui/detached.h"

namespace quillmar {

namespace {
constexpr int FAILURE_TOAST_MS = 5200;
constexpr std::chrono::seconds STOP_WAIT{10};
}  // namespace

RepairFlow::RepairFlow(FlowServices services, PlaySources sources)
    : _services(std::move(services)),
      _sources(std::move(sources)),
      _show(_services.status),
      _reach(_services.post, *this) {}

RepairFlow::~RepairFlow() {
    if (running()) {
        _run->request_stop();
        _run->wait_finished(STOP_WAIT);
    }
}

void RepairFlow::repair() {
    if (running())
        return;
    if (_guard)
        if (auto refusal = _guard()) {
            _services.status.set(QString::fromStdString(*refusal), Tone::warn);
            _services.toast(*refusal, Tone::warn, std::nullopt);
            return;
        }
    auto run = std::make_shared<PlayRun>();
    _run = run;
    _run_finished = false;
    _services.status.set("Проверяем файлы…", Tone::ok);
    auto progress = _show.start([this] { cancel(); });
    if (_running_changed)
        _running_changed(true);

    const auto reach = _reach.handle();
    auto finish = [reach, run] {
        reach([run](RepairFlow& flow) { flow.finished(run); });
        run->finished();
    };
    ui::run_detached(
        "repair",
        [ctx = _services.ctx, reach, progress, finish, sources = _sources, run] {
            try {
                const RepairSummary summary = repair_game_files(*ctx, sources, *progress, run->token());
                const std::string text = repair_summary_text(summary);
                progress->set_status(text, Tone::ok);
                reach([text](RepairFlow& flow) { flow._services.toast(text, Tone::ok, std::nullopt); });
            } catch (...) {
                if (run->token().stop_requested()) {
                    progress->set_status(REPAIR_STOPPED, Tone::muted);
                } else {
                    const std::string text = failure_text(std::current_exception());
                    progress->set_status(text, Tone::err);
                    reach([text](RepairFlow& flow) {
                        flow._services.toast(text, Tone::err, FAILURE_TOAST_MS);
                    });
                }
            }
            finish();
        },
        [finish] { finish(); });
}

void RepairFlow::cancel() {
    if (!running())
        return;
    _run->cancel();
    _show.withdraw_cancel();
    _show.say("Отменяем проверку…", Tone::muted);
}

void RepairFlow::finished(const std::shared_ptr<PlayRun>& run) {
    if (run != _run)
        return;
    _run_finished = true;
    _show.finish();
    if (_running_changed)
        _running_changed(false);
}

}  // namespace quillmar
