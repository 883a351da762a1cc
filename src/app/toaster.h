#pragma once

#include <QFrame>
#include <QPointer>
#include <optional>
#include <string>

#include "core/tone.h"
#include "ui/scheduler.h"
#include "ui/ui_post.h"

namespace quillmar {

// Toasts: small cards that slide in at the bottom right of the window, rest, and slide out.
// A new toast replaces the current one at once; a click sends it away.
class Toaster {
  public:
    Toaster(QWidget* window, const Scheduler& scheduler, UiPost post)
        : _window(window), _scheduler(scheduler), _post(std::move(post)) {}

    // Any thread. Blank messages show nothing; runs of white space become single blanks.
    void toast(const std::string& message, Tone tone = Tone::ok, std::optional<int> ms = std::nullopt);

    // UI thread.
    // The card carries its tone in the property "tone".
    void show_toast(const QString& text, Tone tone, int hold_ms);
    void dismiss_toast();
    void cancel_toast_jobs();

    QFrame* current() const { return _toast_frame; }

    static QString normalise(const std::string& message);

  private:
    void slide_in(QPointer<QFrame> card, int x, int start_y, int target_y, int step, int hold_ms);
    void slide_out(QPointer<QFrame> card, int x, int from_y, int end_y, int step);

    QWidget* _window;
    const Scheduler& _scheduler;
    UiPost _post;
    QPointer<QFrame> _toast_frame;
    Scheduler::Handle _toast_job;
    Scheduler::Handle _toast_anim_job;
};

}  // namespace quillmar
