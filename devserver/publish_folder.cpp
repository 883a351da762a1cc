#include "devserver/publish_folder.h"

#include <random>
#include <string>

namespace quillmar::devserver {

namespace fs = std::filesystem;

void publish_folder(const fs::path& target, const std::function<void(const fs::path& folder)>& fill) {
    std::random_device random;
    const fs::path staging =
        target.parent_path() / (target.filename().string() + ".new-" + std::to_string(random()));
    fs::create_directories(staging);
    try {
        fill(staging);
        fs::remove_all(target);
        std::error_code lost_race;
        fs::rename(staging, target, lost_race);
        if (lost_race)
            fs::remove_all(staging);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
}

}  // namespace quillmar::devserver
