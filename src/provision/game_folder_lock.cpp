#include "provision/game_folder_lock.h"

#include "core/user_error.h"

namespace quillmar {

namespace {

platform::FileLock acquire(const std::filesystem::path& game_dir) {
    std::filesystem::create_directories(game_dir);
    auto lock = platform::FileLock::try_acquire(game_dir / GAME_FOLDER_LOCK_NAME);
    if (!lock)
        throw UserError(GAME_FOLDER_BUSY, ErrorKind::refused);
    return std::move(*lock);
}

}  // namespace

GameFolderLock::GameFolderLock(const std::filesystem::path& game_dir) : _lock(acquire(game_dir)) {}

}  // namespace quillmar
