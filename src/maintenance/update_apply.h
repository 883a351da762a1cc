#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"

namespace quillmar {

inline constexpr std::string_view APPLY_UPDATE_FLAG = "--quillmar-apply-update";

// The windowless mode that swaps a staged launcher executable into place once the process
// holding the old one has exited, then starts it. Every step goes to the update log.
class UpdateApplier {
  public:
    UpdateApplier(std::filesystem::path update_dir, Clock& clock)
        : _update_dir(std::move(update_dir)), _clock(clock) {}

    // Nothing when the command line doesn't select the mode; otherwise the exit code.
    std::optional<int> maybe_run_apply_update_cli(const std::vector<std::string>& arguments);

    int run_apply_update_worker(long long pid, const std::filesystem::path& destination,
                                const std::filesystem::path& source);

    enum class Replaced { now, at_reboot, failed };
    Replaced replace_launcher_exe(const std::filesystem::path& source,
                                  const std::filesystem::path& destination);
    bool schedule_replace_on_reboot(const std::filesystem::path& source,
                                    const std::filesystem::path& destination);

    void append_update_log(const std::string& message);
    std::filesystem::path update_apply_log_path() const;

  private:
    void write_log_line(const std::string& message, bool truncate);

    std::filesystem::path _update_dir;
    Clock& _clock;
};

// Deletes updater batch files ("apply_update*" ending in .bat or .cmd, any case) that much
// older launchers left in the update folder. Every failure is ignored.
void purge_legacy_bat_updaters(const std::filesystem::path& update_dir);

}  // namespace quillmar
