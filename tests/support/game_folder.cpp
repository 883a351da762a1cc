#include "support/game_folder.h"

#include <algorithm>
#include <fstream>

#include "core/hashing.h"
#include "core/paths.h"

namespace quillmar::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> folder_digests(const fs::path& folder) {
    std::map<std::string, std::string> digests;
    if (!fs::exists(folder))
        return digests;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            digests[entry.path().lexically_relative(folder).generic_string()] = sha256_file(entry.path());
    return digests;
}

std::vector<std::string> run_leftovers(const std::vector<fs::path>& folders) {
    std::vector<std::string> found;
    for (const fs::path& folder : folders) {
        if (!fs::exists(folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = path_utf8(entry.path().filename());
            if (name.ends_with(".part") || name.ends_with(".resume") || name.ends_with(".resume.json") ||
                name.find(".tmp-") != std::string::npos || name.starts_with(".quillmar-unpack-") ||
                name.starts_with("_temurin-") || name.starts_with("temurin-17-jre.") ||
                name.starts_with("quillmar-forge-"))
                found.push_back(path_utf8(entry.path()));
        }
    }
    return found;
}

void corrupt_file(const fs::path& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string junk = "corrupted by the test";
    file.write(junk.data(),
               static_cast<std::streamsize>(std::min<std::uintmax_t>(junk.size(), fs::file_size(path))));
}

}  // namespace quillmar::test
