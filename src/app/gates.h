#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "app/gate_view.h"
#include "app/hero_cover.h"
#include "app/main_window.h"
#include "app/progress_track.h"
#include "app/sign_in_flow.h"
#include "ui/scheduler.h"

namespace quillmar {

// The four full-window gates shown before the player is signed in.
class Gates {
  public:
    Gates(MainWindow& window, HeroCover& cover, const Scheduler& scheduler)
        : _window(window), _cover(cover), _scheduler(scheduler) {}

    void show_update(const QString& title, const QString& introduction);
    void show_loading();
    // The entries edit the flow's typed values; the site button opens `site`.
    void show_login(SignInFlow& sign_in, const std::string& site);
    void show_connection(std::function<void()> retry);

  private:
    GateView* shell(const QString& eyebrow, const QString& title, const QString& introduction);
    void animate_update_track();

    MainWindow& _window;
    HeroCover& _cover;
    const Scheduler& _scheduler;
    QPointer<ProgressTrack> _update_track;
};

// Empties the window; the screens' widgets are gone, and every QPointer to them reads as none.
void clear_window(MainWindow& window);

}  // namespace quillmar
