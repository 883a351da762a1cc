#include "app/progress_show.h"

#include "core/clock.h"

namespace quillmar {

namespace {
constexpr int FRAME_MS = 100;
}  // namespace

ProgressShow::ProgressShow(StatusLine& status) : _status(status) {
    _timer.setInterval(FRAME_MS);
    QObject::connect(&_timer, &QTimer::timeout, [this] { render(false); });
}

std::shared_ptr<ProgressLine> ProgressShow::start(std::function<void()> cancel) {
    _progress = std::make_shared<ProgressLine>(system_clock());
    _shown = 0;
    _cancellable = static_cast<bool>(cancel);
    if (_cancellable)
        _status.offer_cancel(std::move(cancel));
    _timer.start();
    return _progress;
}

void ProgressShow::render(bool force) {
    if (!_progress)
        return;
    const ProgressView view = _progress->view();
    if (!force && view.revision == _shown)
        return;
    _shown = view.revision;
    _status.set(QString::fromStdString(view.text), view.tone);
    if (!view.bar) {
        _status.set_bar(std::nullopt);
        return;
    }
    _status.set_bar(view.bar->maximum > 0 ? std::optional<double>(static_cast<double>(view.bar->value) /
                                                                  static_cast<double>(view.bar->maximum))
                                          : std::nullopt);
}

void ProgressShow::withdraw_cancel() {
    if (_cancellable)
        _status.withdraw_cancel();
    _cancellable = false;
}

void ProgressShow::say(const std::string& text, Tone tone) {
    if (!_progress)
        return;
    _progress->set_status(text, tone);
    render(false);
}

void ProgressShow::finish() {
    render(true);
    drop();
}

void ProgressShow::drop() {
    withdraw_cancel();
    _progress.reset();
    _timer.stop();
    _status.set_bar(std::nullopt);
}

}  // namespace quillmar
