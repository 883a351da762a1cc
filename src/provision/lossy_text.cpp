#include "provision/lossy_text.h"

#include "core/small_file.h"
#include "core/utf8.h"

namespace quillmar {

namespace fs = std::filesystem;

std::optional<std::string> read_file_if_present(const fs::path& path) {
    return read_small_file(path, SMALL_FILE_LIMIT);
}

std::optional<std::string> read_lossy_text(const fs::path& path) {
    std::optional<std::string> bytes = read_file_if_present(path);
    if (!bytes)
        return std::nullopt;
    return drop_invalid_utf8(*bytes);
}

}  // namespace quillmar
