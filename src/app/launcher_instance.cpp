/*
 * Lets one launcher run per app folder and lets later starts call it to the front. The file lock
 * decides who is first; the request file carries the message, with content meaning "asked" and an
 * empty file meaning "answered". A later start writes the request and polls until the holder
 * empties it, the lock comes free or time runs out.
 */
#include "app/launcher_instance.h"

#include <QFileSystemWatcher>
#include <fstream>
#include <thread>

#include "core/paths.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds POLL{50};

fs::path request_path(const fs::path& app_dir) {
    return app_dir / INSTANCE_REQUEST_NAME;
}

bool request_pending(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return !error && size > 0;
}

void write_request(const fs::path& path, const char* text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

std::pair<LauncherInstance::Claim, std::optional<LauncherInstance>> LauncherInstance::claim(
    const fs::path& app_dir, std::chrono::milliseconds wait) {
    fs::create_directories(app_dir);
    const fs::path request = request_path(app_dir);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool asked = false;
    for (;;) {
        if (auto lock = platform::FileLock::try_acquire(app_dir / INSTANCE_LOCK_NAME)) {
            // Also creates the file if it is missing, which answer_requests needs:
            // QFileSystemWatcher can't watch a path that doesn't exist.
            write_request(request, "");  // a request nobody answered is void
            return {Claim::first, LauncherInstance(app_dir, std::move(*lock))};
        }
        if (!asked) {
            write_request(request, "raise\n");
            asked = true;
        } else if (!request_pending(request)) {
            return {Claim::other_raised, std::nullopt};
        }
        // Tested after the lock and the request, so even a zero wait tries the lock once and
        // leaves a request.
        if (std::chrono::steady_clock::now() >= deadline)
            return {Claim::other_not_answering, std::nullopt};
        std::this_thread::sleep_for(POLL);
    }
}

void LauncherInstance::answer_requests(QObject* owner, std::function<void()> raise) {
    const fs::path request = request_path(_app_dir);
    auto* watcher = new QFileSystemWatcher(owner);
    watcher->addPath(QString::fromStdString(path_utf8(request)));
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, owner, [request, raise = std::move(raise)] {
        // Emptying the file below is itself a change and fires this signal again; this check stops
        // the loop.
        if (!request_pending(request))
            return;
        // Answered before raising, so the waiting start needn't sit through `raise`.
        write_request(request, "");
        raise();
    });
}

}  // namespace quillmar
