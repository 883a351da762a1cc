/*
 * Fills a version's natives folder by choosing the libraries for the given environment and
 * unpacking those that carry a native jar, in the order they were selected.
 */
#include "gamelib/natives.h"

#include "core/paths.h"
#include "core/user_error.h"
#include "gamelib/game_layout.h"
#include "gamelib/jar_reader.h"
#include "gamelib/libraries.h"

namespace quillmar::gamelib {

void prepare_natives(const Json& version, const std::filesystem::path& game_dir,
                     const std::filesystem::path& natives, const Environment& environment) {
    std::filesystem::create_directories(natives);
    const GameLayout layout(game_dir);
    // The empty last argument is the download address, which isn't needed because only local paths
    // are used.
    for (const auto& library : select_libraries(version, environment, {})) {
        if (!library.native)
            continue;
        const auto jar = u8path(layout.library(library.native->path));
        // Checked per jar, so natives unpacked before a missing one stay in the folder.
        if (!std::filesystem::is_regular_file(jar))
            throw UserError("Не найден файл игры: " + path_utf8(jar) + ". Установите игру заново.");
        unpack_jar(jar, natives, library.extract_exclude);
    }
}

}  // namespace quillmar::gamelib
