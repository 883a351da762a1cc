#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/flow_services.h"
#include "launch/exit_report.h"
#include "launch/play_run.h"
#include "launch/play_setup.h"
#include "launch/progress_line.h"
#include "platform/game_process.h"
#include "settings/settings_values.h"
#include "ui/owner_post.h"

namespace quillmar {

// "▶   ВОЙТИ": one play request at a time (Java, the pack, Forge, the game's start) with its
// progress on the status line, then the game's watch until its exit report.
class PlayFlow {
  public:
    // `settings` are the values the settings screen edits; a request saves them.
    // `signed_out` shows the login gate when the session is gone; `act` does what an exit
    // report's diagnosis offers.
    PlayFlow(FlowServices services, PlaySources sources, const SettingsValues& settings,
             std::function<void()> signed_out, std::function<void(DoctorAction)> act = {});
    // A request still preparing is stopped and given a moment to clean up after itself (its
    // temporaries, its lock), so that the process doesn't end in the middle of a write.
    ~PlayFlow();
    PlayFlow(const PlayFlow&) = delete;
    PlayFlow& operator=(const PlayFlow&) = delete;

    void play();
    // Puts the running request's progress on a newly built play screen at once.
    void show_progress() { render_progress(true); }
    bool game_running() const { return _game && _game->running(); }
    bool preparing() const { return _run && !_run_finished; }
    const PlaySources& sources() const { return _sources; }

  private:
    void render_progress(bool force);
    void stop_progress();
    void finished(const std::shared_ptr<PlayRun>& run, bool started);
    void game_started(const std::shared_ptr<PlayRun>& run, std::shared_ptr<platform::GameProcess> game);
    void game_exited(const std::shared_ptr<PlayRun>& run, const GameExitReport& report);
    std::vector<StatusAction> report_actions(const GameExitReport& report) const;
    GameHandoff handoff(const std::shared_ptr<PlayRun>& run);

    FlowServices _services;
    PlaySources _sources;
    const SettingsValues& _settings;
    std::function<void()> _signed_out;
    std::function<void(DoctorAction)> _act;

    // The newest request; a report about an earlier one is dropped.
    std::shared_ptr<PlayRun> _run;
    bool _run_finished = true;
    bool _game_reported = false;  // the newest request's game has ended and been reported
    std::shared_ptr<platform::GameProcess> _game;
    // The request's progress, read by a timer so that the screen changes at most ten times a
    // second however fast the workers report.
    std::shared_ptr<ProgressLine> _progress;
    std::uint64_t _progress_shown = 0;
    QTimer _progress_timer;
    Reachable<PlayFlow> _reach;
};

}  // namespace quillmar
