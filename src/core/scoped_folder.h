#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

namespace quillmar {

// A folder that goes, with everything in it, when this does: the work folder of a step that
// may end early, stopped or failed, and must leave nothing behind. Makes nothing itself.
class ScopedFolder {
  public:
    explicit ScopedFolder(std::filesystem::path path) : _path(std::move(path)) {}
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;
    ~ScopedFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path& path() const { return _path; }

  private:
    std::filesystem::path _path;
};

}  // namespace quillmar
