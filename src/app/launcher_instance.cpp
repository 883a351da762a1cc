#include "app/launcher_instance.h"

#include <QFileSystemWatcher>
#include <thread>

#include "core/json_file.h"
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
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status))
        return false;
    const auto size = fs::file_size(path, error);
    return !error && size > 0;
}

// Written whole and renamed into place: whatever lay under the name (a FIFO that would block an
// open for writing, a link) is replaced, never opened.
void write_request(const fs::path& path, const char* text) {
    try {
        write_file_atomic(path, text);
    } catch (const fs::filesystem_error&) {
        // unanswered, the other start reports a launcher that doesn't answer
    }
}

}  // namespace

std::string app_folder_unusable(const fs::path& app_dir) {
    return "Лаунчер не может работать в папке " + path_utf8(app_dir) +
           ": нет доступа к ней. Проверьте права на папку и запустите лаунчер снова.";
}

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
    const QString file = QString::fromStdString(path_utf8(request));
    // The folder tells of a request renamed into place; the file, of one written over it in
    // place by an older launcher. A file replaced by a rename drops out of the watch and is
    // watched again.
    auto* watcher = new QFileSystemWatcher(owner);
    watcher->addPath(QString::fromStdString(path_utf8(_app_dir)));
    watcher->addPath(file);
    const auto answer = [watcher, file, request, raise = std::move(raise)] {
        if (!watcher->files().contains(file))
            watcher->addPath(file);
        if (!request_pending(request))
            return;
        write_request(request, "");
        raise();
    };
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, owner, answer);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, owner, answer);
    // A request made before the watch began is answered as soon as the event loop runs.
    QMetaObject::invokeMethod(owner, answer, Qt::QueuedConnection);
}

}  // namespace quillmar
