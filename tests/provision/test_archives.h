#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmar::test {

// One member of an archive made for a test; `link` is a link's target.
struct ArchiveMember {
    enum class Kind { file, folder, symlink, hardlink, device, fifo };

    std::string name;
    Kind kind = Kind::file;
    std::string body{};
    std::string link{};
};

enum class ArchiveFormat { zip, tar_gz };

// Writes the members as they are, names included, however unsafe.
void write_archive(const std::filesystem::path& path, ArchiveFormat format,
                   const std::vector<ArchiveMember>& members);

}  // namespace quillmar::test
