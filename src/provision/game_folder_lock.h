#pragma once

#include <filesystem>

#include "platform/owned_file.h"

namespace quillmar {

inline constexpr const char* GAME_FOLDER_LOCK_NAME = ".quillmar.lock";
inline constexpr const char* GAME_FOLDER_BUSY =
    "Папку игры сейчас обновляет другое окно лаунчера. Дождитесь, пока оно закончит, и попробуйте снова.";

// Held while files of the game folder are written, so that two launchers (or two runs in one)
// never write the same files at once. Throws UserError(GAME_FOLDER_BUSY) when another holds it.
class GameFolderLock {
  public:
    explicit GameFolderLock(const std::filesystem::path& game_dir);

  private:
    platform::FileLock _lock;
};

}  // namespace quillmar
