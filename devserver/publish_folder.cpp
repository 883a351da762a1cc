#include "devserver/publish_folder.h"

#include <random>
#include <string>

namespace quillmar::devserver {

namespace fs = std::filesystem;

namespace {

fs::path sibling(const fs::path& target, const char* kind) {
    static std::random_device random;
    return target.parent_path() / (target.filename().string() + kind + std::to_string(random()));
}

}  // namespace

void publish_folder(const fs::path& target, const std::function<void(const fs::path& folder)>& fill,
                    const std::function<bool(const fs::path& folder)>& usable) {
    const fs::path staging = sibling(target, ".new-");
    fs::create_directories(staging);
    try {
        fill(staging);
        std::error_code taken;
        fs::rename(staging, target, taken);
        if (!taken)
            return;
        if (!usable(target)) {
            const fs::path old = sibling(target, ".old-");
            std::error_code ignored;
            fs::rename(target, old, ignored);
            fs::rename(staging, target, taken);
            fs::remove_all(old, ignored);
        }
        std::error_code ignored;
        fs::remove_all(staging, ignored);  // still there when ours wasn't needed
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
}

}  // namespace quillmar::devserver
