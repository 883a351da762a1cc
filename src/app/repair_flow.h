#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/flow_services.h"
#include "app/progress_show.h"
#include "launch/play_run.h"
#include "launch/play_setup.h"
#include "ui/owner_post.h"

namespace quillmar {

// "Проверить файлы": every file of the game folder read and made right on a worker, with its
// progress and "Отмена" on the status line, then a summary of what was checked and fixed.
class RepairFlow {
  public:
    RepairFlow(FlowServices services, PlaySources sources);
    // A check still running is stopped and given a moment to let go of the game folder.
    ~RepairFlow();
    RepairFlow(const RepairFlow&) = delete;
    RepairFlow& operator=(const RepairFlow&) = delete;

    void repair();
    void cancel();
    // Puts a running check's progress on a newly built screen at once.
    void show_progress() { _show.render(); }
    bool running() const { return _run && !_run_finished; }

    // Asked before every check: a sentence when the game folder is busy with other work.
    void set_guard(std::function<std::optional<std::string>()> refusal) { _guard = std::move(refusal); }
    // Told when a check starts and ends, for the button that starts it.
    void set_running_changed(std::function<void(bool running)> changed) {
        _running_changed = std::move(changed);
    }

  private:
    void finished(const std::shared_ptr<PlayRun>& run);

    FlowServices _services;
    PlaySources _sources;
    std::function<std::optional<std::string>()> _guard;
    std::function<void(bool)> _running_changed;
    std::shared_ptr<PlayRun> _run;  // the newest check, with the stop the player asks for
    bool _run_finished = true;
    ProgressShow _show;
    Reachable<RepairFlow> _reach;
};

}  // namespace quillmar
