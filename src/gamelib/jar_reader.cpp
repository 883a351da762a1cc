#include "gamelib/jar_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/archive.h"
#include "core/confined_path.h"
#include "core/paths.h"
#include "core/user_error.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// A jar is read into memory member by member: far above any real jar, far below a bomb's reach.
constexpr ArchiveLimits JAR_LIMITS{100'000, 1ull << 30};

[[noreturn]] void fail(struct archive* archive, const fs::path& jar) {
    const char* text = archive_error_string(archive);
    throw std::runtime_error(path_utf8(jar) + ": " + (text ? text : "unreadable archive"));
}

ArchivePtr open_jar(const fs::path& jar) {
    ArchivePtr archive(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(archive.get());
#ifdef _WIN32
    const int status = archive_read_open_filename_w(archive.get(), jar.c_str(), 1 << 16);
#else
    const int status = archive_read_open_filename(archive.get(), jar.c_str(), 1 << 16);
#endif
    if (status != ARCHIVE_OK)
        fail(archive.get(), jar);
    return archive;
}

std::string entry_name(archive_entry* entry) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* name = utf8 ? utf8 : archive_entry_pathname(entry);
    return name ? name : "";
}

// Counted against what is left of the jar's byte budget, whatever the headers claim.
std::string read_data(struct archive* archive, const fs::path& jar, std::uint64_t& budget) {
    std::string bytes;
    char block[1 << 16];
    while (true) {
        la_ssize_t got = archive_read_data(archive, block, sizeof block);
        if (got < 0)
            fail(archive, jar);
        if (got == 0)
            return bytes;
        if (static_cast<std::uint64_t>(got) > budget)
            throw UserError(ARCHIVE_TOO_LARGE, ErrorKind::integrity);
        budget -= static_cast<std::uint64_t>(got);
        bytes.append(block, static_cast<size_t>(got));
    }
}

// Calls `visit` for each member until it returns false.
void for_each_entry(const fs::path& jar,
                    const std::function<bool(struct archive*, archive_entry*, const std::string&)>& visit) {
    ArchivePtr archive = open_jar(jar);
    archive_entry* entry = nullptr;
    for (std::uint64_t members = 0;; ++members) {
        const int status = archive_read_next_header(archive.get(), &entry);
        if (status == ARCHIVE_EOF)
            return;
        if (members >= JAR_LIMITS.max_members)
            throw UserError(ARCHIVE_TOO_LARGE, ErrorKind::integrity);
        if (status < ARCHIVE_WARN)
            fail(archive.get(), jar);
        if (!visit(archive.get(), entry, entry_name(entry)))
            return;
    }
}

bool excluded(const std::string& name, const std::vector<std::string>& exclude) {
    for (const auto& prefix : exclude)
        if (!prefix.empty() && name.starts_with(prefix))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> list_jar_files(const fs::path& jar) {
    std::vector<std::string> names;
    for_each_entry(jar, [&](struct archive*, archive_entry* entry, const std::string& name) {
        if (archive_entry_filetype(entry) == AE_IFREG)
            names.push_back(name);
        return true;
    });
    return names;
}

std::optional<std::string> read_jar_entry(const fs::path& jar, std::string_view wanted) {
    std::optional<std::string> found;
    std::uint64_t budget = JAR_LIMITS.max_bytes;
    for_each_entry(jar, [&](struct archive* archive, archive_entry* entry, const std::string& name) {
        if (name != wanted || archive_entry_filetype(entry) != AE_IFREG)
            return true;
        found = read_data(archive, jar, budget);
        return false;
    });
    return found;
}

void unpack_jar(const fs::path& jar, const fs::path& target, const std::vector<std::string>& exclude) {
    // First every name, so that a bad member leaves nothing half-unpacked behind.
    for_each_entry(jar, [&](struct archive*, archive_entry*, const std::string& name) {
        if (!excluded(name, exclude) && !is_plain_relative_path(name))
            throw UserError("Архив " + path_utf8(jar.filename()) + " содержит недопустимый путь: «" + name +
                            "».");
        return true;
    });
    std::uint64_t budget = JAR_LIMITS.max_bytes;
    for_each_entry(jar, [&](struct archive* archive, archive_entry* entry, const std::string& name) {
        if (excluded(name, exclude) || archive_entry_filetype(entry) != AE_IFREG)
            return true;
        const fs::path path = confined_path(target, name);
        fs::create_directories(path.parent_path());
        const std::string bytes = read_data(archive, jar, budget);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path_utf8(path));
        return true;
    });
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
