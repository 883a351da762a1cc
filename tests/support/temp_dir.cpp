#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "core/json_file.h"
#include "core/paths.h"

namespace quillmar::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device random;
    _path =
        fs::temp_directory_path() / ("quillmar-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(_path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(_path, ignored);
}

fs::path TempDir::operator/(std::string_view name) const {
    return _path / u8path(name);
}

void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path_utf8(path));
}

std::string read_text(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path_utf8(path));
    return *bytes;
}

}  // namespace quillmar::test
