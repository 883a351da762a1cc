#include "support/small_disk.h"

#include <sys/mount.h>

#include <string>

namespace quillmar::test {

SmallDisk::SmallDisk(const std::filesystem::path& folder, std::uint64_t bytes) : _folder(folder) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    _mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

bool SmallDisk::resize(std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return _mounted && ::mount("tmpfs", _folder.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV,
                               options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (_mounted)
        ::umount2(_folder.c_str(), MNT_DETACH);
}

}  // namespace quillmar::test
