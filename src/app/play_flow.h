#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/flow_services.h"
#include "app/progress_show.h"
#include "launch/exit_report.h"
#include "launch/play_run.h"
#include "launch/play_setup.h"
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
    // "Отмена" and Escape while the request prepares: it stops within a second whatever step runs,
    // leaves nothing of itself behind, and the status line says "Запуск отменён.".
    void cancel();
    // Asked before every request: a sentence when the game folder is busy with other work.
    void set_guard(std::function<std::optional<std::string>()> refusal) { _guard = std::move(refusal); }
    // "Скопировать отчёт для поддержки" beside an exit report hands it to `copy`.
    void set_support(std::function<void(const GameExitReport&)> copy) { _support = std::move(copy); }
    // Puts the running request's progress on a newly built play screen at once.
    void show_progress() { _show.render(); }
    bool game_running() const { return _game && _game->running(); }
    bool preparing() const { return _run && !_run_finished; }
    const PlaySources& sources() const { return _sources; }

  private:
    // The guards of a request, in their order, and its settings taken into the state; false when
    // one refused it (and said why).
    bool accepted();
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
    std::function<std::optional<std::string>()> _guard;
    std::function<void(const GameExitReport&)> _support;

    // The newest request; a report about an earlier one is dropped.
    std::shared_ptr<PlayRun> _run;
    bool _run_finished = true;
    bool _game_reported = false;  // the newest request's game has ended and been reported
    std::shared_ptr<platform::GameProcess> _game;
    // The request's progress, shown at most ten times a second however fast the workers report.
    ProgressShow _show;
    Reachable<PlayFlow> _reach;
};

}  // namespace quillmar
