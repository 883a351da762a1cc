#include "maintenance/update_apply.h"

#include <ctime>
#include <fstream>

#include "core/json_rules.h"
#include "core/local_time.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/platform.h"

namespace quillmar {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uintmax_t MIN_STAGED_BYTES = 1048576;
constexpr int REPLACE_ATTEMPTS = 60;

fs::path with_suffix_appended(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

}  // namespace

fs::path UpdateApplier::update_apply_log_path() const {
    return _update_dir / "update_apply.log";
}

void UpdateApplier::write_log_line(const std::string& message, bool truncate) {
    std::error_code ignored;
    fs::create_directories(_update_dir, ignored);
    std::ofstream log(update_apply_log_path(),
                      std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
    log << "[" << local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S") << "] " << message << "\n";
}

void UpdateApplier::append_update_log(const std::string& message) {
    write_log_line(message, false);
}

std::optional<int> UpdateApplier::maybe_run_apply_update_cli(const std::vector<std::string>& arguments) {
    if (arguments.size() < 4 || arguments[1] != APPLY_UPDATE_FLAG)
        return std::nullopt;
    auto pid = parse_whole_number(arguments[2]);
    if (!pid)
        return 2;
    // Absolute from the start: a bare file name has no folder to restart the launcher in.
    std::error_code ignored;
    const fs::path destination = fs::absolute(u8path(arguments[3]), ignored);
    const fs::path source =
        arguments.size() > 4 ? fs::absolute(u8path(arguments[4]), ignored) : platform::executable_path();
    return run_apply_update_worker(*pid, destination, source);
}

int UpdateApplier::run_apply_update_worker(long long pid, const fs::path& destination,
                                           const fs::path& source) {
    std::error_code ec;
    fs::create_directories(_update_dir, ec);
    if (ec)
        return 1;
    write_log_line("updater start pid=" + std::to_string(pid), true);

    if (!platform::wait_for_pid_exit(pid, 180s, _clock)) {
        append_update_log("timeout waiting for pid=" + std::to_string(pid));
        return 1;
    }
    append_update_log("process exited, applying");
    _clock.sleep_for(2s);

    const Replaced outcome = replace_launcher_exe(source, destination);
    if (outcome == Replaced::failed)
        return 1;
    if (outcome == Replaced::at_reboot)
        return 0;

    if (const Done started = platform::start_detached(destination, destination.parent_path()); !started) {
        append_update_log("restart failed: " + started.error());
        return 1;
    }
    append_update_log("restarted");
    return 0;
}

UpdateApplier::Replaced UpdateApplier::replace_launcher_exe(const fs::path& source,
                                                            const fs::path& destination) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec) || fs::file_size(source, ec) < MIN_STAGED_BYTES || ec) {
        append_update_log("missing staged exe");
        return Replaced::failed;
    }
    const fs::path old = with_suffix_appended(destination, ".old");
    if (fs::exists(old, ec))
        fs::remove(old, ec);

    for (int attempt = 1; attempt <= REPLACE_ATTEMPTS; ++attempt) {
        Done replaced;
        if (fs::exists(destination, ec))
            replaced = platform::replace_file(destination, old);
        if (replaced)
            replaced = platform::replace_file(source, destination);
        if (replaced) {
            append_update_log("replaced ok");
            if (fs::exists(old, ec))
                fs::remove(old, ec);
            return Replaced::now;
        }
        append_update_log("replace try " + std::to_string(attempt) + ": " + replaced.error());
        if (fs::exists(old, ec) && !fs::exists(destination, ec))
            (void)platform::replace_file(old, destination);
        _clock.sleep_for(1s);
    }

    if (schedule_replace_on_reboot(source, destination))
        return Replaced::at_reboot;
    append_update_log("replace failed after retries");
    return Replaced::failed;
}

bool UpdateApplier::schedule_replace_on_reboot(const fs::path& source, const fs::path& destination) {
    if (!platform::reboot_rename_supported())
        return false;
    const fs::path staged = with_suffix_appended(destination, ".reboot");
    std::error_code error;
    if (fs::exists(staged, error))
        fs::remove(staged, error);
    if (!error && fs::copy_file(source, staged, fs::copy_options::overwrite_existing, error))
        fs::last_write_time(staged, fs::last_write_time(source, error), error);
    if (error) {
        append_update_log("reboot-stage copy failed: " + error.message());
        return false;
    }
    if (const Done scheduled = platform::schedule_rename_at_reboot(
            destination, with_suffix_appended(destination, ".old"), false);
        !scheduled) {
        append_update_log("MoveFileEx dest->old failed: " + std::to_string(scheduled.failure().code));
        fs::remove(staged, error);
        return false;
    }
    if (const Done scheduled = platform::schedule_rename_at_reboot(staged, destination, true); !scheduled) {
        append_update_log("MoveFileEx staged->dest failed: " + std::to_string(scheduled.failure().code));
        return false;
    }
    append_update_log("scheduled replace on reboot");
    return true;
}

void purge_legacy_bat_updaters(const fs::path& update_dir) {
    std::error_code ec;
    if (!fs::is_directory(update_dir, ec))
        return;
    for (fs::directory_iterator it(update_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = path_utf8(it->path().filename());
        auto dot = name.rfind('.');
        if (name.rfind("apply_update", 0) != 0 || dot == std::string::npos || dot < 12)
            continue;
        const std::string extension = lower_ascii(name.substr(dot));
        if (extension == ".bat" || extension == ".cmd") {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace quillmar
