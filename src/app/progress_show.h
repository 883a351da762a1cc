#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/status_line.h"
#include "launch/progress_line.h"

namespace quillmar {

// A long job's progress on the status line: its workers report into a ProgressLine at any rate,
// and a timer puts the newest view on screen at most ten times a second, with "Отмена" while the
// job can be stopped.
class ProgressShow {
  public:
    explicit ProgressShow(StatusLine& status);
    // Its "Отмена" goes with it: the line outlives the job's owner.
    ~ProgressShow() { withdraw_cancel(); }
    ProgressShow(const ProgressShow&) = delete;
    ProgressShow& operator=(const ProgressShow&) = delete;

    // A new job's line, shown from now on; `cancel` (may be empty) is offered as "Отмена".
    std::shared_ptr<ProgressLine> start(std::function<void()> cancel);
    bool active() const { return static_cast<bool>(_progress); }
    // Shows the newest view now (a screen was built again); `force` even when it was shown already.
    void render(bool force = true);
    // The job can no longer be stopped.
    void withdraw_cancel();
    // A line of the window's own in the job's flow (what a worker says next replaces it).
    void say(const std::string& text, Tone tone);
    // The job has ended: its last view is shown and the bar and "Отмена" go.
    void finish();
    // Forgotten without a last look (something else now speaks on the line).
    void drop();

  private:
    StatusLine& _status;
    std::shared_ptr<ProgressLine> _progress;
    std::uint64_t _shown = 0;
    bool _cancellable = false;
    QTimer _timer;
};

}  // namespace quillmar
