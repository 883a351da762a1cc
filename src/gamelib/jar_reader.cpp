#include "gamelib/jar_reader.h"

#include <fstream>
#include <stdexcept>

#include "core/archive.h"
#include "core/confined_path.h"
#include "core/paths.h"
#include "core/user_error.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

// A jar is read into memory member by member: far above any real jar, far below a bomb's reach.
constexpr ArchiveLimits JAR_LIMITS{100'000, 1ull << 30};

bool excluded(const std::string& name, const std::vector<std::string>& exclude) {
    for (const auto& prefix : exclude)
        if (!prefix.empty() && name.starts_with(prefix))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> list_jar_files(const fs::path& jar) {
    std::vector<std::string> names;
    ArchiveReader reader(jar, JAR_LIMITS);
    while (auto member = reader.next())
        if (member->regular_file)
            names.push_back(std::move(member->name));
    return names;
}

std::optional<std::string> read_jar_entry(const fs::path& jar, std::string_view wanted) {
    ArchiveReader reader(jar, JAR_LIMITS);
    while (auto member = reader.next())
        if (member->name == wanted && member->regular_file)
            return reader.read();
    return std::nullopt;
}

void unpack_jar(const fs::path& jar, const fs::path& target, const std::vector<std::string>& exclude) {
    // First every name, so that a bad member leaves nothing half-unpacked behind.
    {
        ArchiveReader names(jar, JAR_LIMITS);
        while (auto member = names.next())
            if (!excluded(member->name, exclude) && !is_plain_relative_path(member->name))
                throw UserError("Архив " + path_utf8(jar.filename()) + " содержит недопустимый путь: «" +
                                member->name + "».");
    }
    ArchiveReader reader(jar, JAR_LIMITS);
    while (auto member = reader.next()) {
        if (excluded(member->name, exclude) || !member->regular_file)
            continue;
        const fs::path path = confined_path(target, member->name);
        fs::create_directories(path.parent_path());
        const std::string bytes = reader.read();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path_utf8(path));
    }
}

std::string manifest_main_class(std::string_view manifest) {
    std::string logical;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= manifest.size()) {
        size_t end = manifest.find('\n', start);
        std::string line(
            manifest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == ' ')
            logical += line.substr(1);
        else {
            lines.push_back(std::move(logical));
            logical = std::move(line);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    lines.push_back(std::move(logical));
    const std::string key = "Main-Class:";
    for (const auto& line : lines)
        if (line.starts_with(key)) {
            size_t value = line.find_first_not_of(' ', key.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    return {};
}

}  // namespace quillmar::gamelib
