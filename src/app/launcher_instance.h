#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/owned_file.h"

namespace quillmar {

inline constexpr const char* INSTANCE_LOCK_NAME = ".quillmar-launcher.lock";
inline constexpr const char* INSTANCE_REQUEST_NAME = ".quillmar-launcher.raise";
inline constexpr std::chrono::milliseconds INSTANCE_WAIT{3000};
inline constexpr const char* LAUNCHER_NOT_ANSWERING =
    "Лаунчер уже запущен, но не отвечает. Закройте его окно или дождитесь, пока оно закроется, и "
    "запустите лаунчер снова.";

// When the app folder can't hold the instance lock (no rights, a folder under the lock's name).
std::string app_folder_unusable(const std::filesystem::path& app_dir);

// One launcher per app folder: two would share the state file, the runtime and the game folder.
// The first start holds the instance lock for its whole life and answers requests to come to the
// front; a later start asks and leaves.
class LauncherInstance {
  public:
    enum class Claim {
        first,         // this process is the launcher of the folder
        other_raised,  // the running launcher came to the front
        other_not_answering,
    };

    // Takes the lock, or asks its holder to come to the front and waits up to `wait` for the
    // answer. A holder that is still ending (an update's relaunch) lets go of the lock meanwhile,
    // and the claim succeeds.
    static std::pair<Claim, std::optional<LauncherInstance>> claim(
        const std::filesystem::path& app_dir, std::chrono::milliseconds wait = INSTANCE_WAIT);

    // Runs `raise` on the owner's thread whenever another start asks, and answers it.
    void answer_requests(QObject* owner, std::function<void()> raise);

  private:
    LauncherInstance(std::filesystem::path app_dir, platform::FileLock lock)
        : _app_dir(std::move(app_dir)), _lock(std::move(lock)) {}

    std::filesystem::path _app_dir;
    platform::FileLock _lock;
};

}  // namespace quillmar
