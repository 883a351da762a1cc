/*
 * Builds small Java 17 runtime archives in memory and describes them in a JSON listing. A request
 * goes from the listing to the cached archive, which on first use is packed as a ZIP for Windows
 * or a tar.gz for Linux. The Linux launcher is a shell script that hands over to a Java found on
 * this machine, while the Windows one is a program named by the environment or plain text. The
 * cache is shared by all callers behind one mutex, and the digest in the listing is taken from the
 * cached bytes.
 */
#include "devserver/java_runtime.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/hashing.h"
#include "devserver/zip_writer.h"

namespace quillmar::devserver {

namespace fs = std::filesystem;

namespace {

constexpr const char* RELEASE = "jdk-17.0.13+11";
constexpr time_t FIXED_TIME = 1700000000;

struct TarMember {
    std::string name;
    std::string body;
    int mode = 0644;
    bool folder = false;
};

// Write callback for libarchive: it appends to the string passed as user data and returns the full
// size, which tells the library that the whole block was taken.
la_ssize_t append(struct archive*, void* user, const void* data, size_t size) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

// Libarchive's codes get more negative with severity, so warnings pass and only failed or fatal
// results throw. Call it before the archive is freed, since the message belongs to it.
void check(struct archive* tar, int status) {
    if (status < ARCHIVE_WARN)
        throw std::runtime_error(std::string("tar.gz: ") + archive_error_string(tar));
}

// Format and filter must be set before the archive is opened. The string is declared before the
// writer, so it is still alive if an exception frees the writer and that flushes more output.
std::string make_tar_gz(const std::vector<TarMember>& members) {
    std::string bytes;
    std::unique_ptr<struct archive, decltype(&archive_write_free)> tar(archive_write_new(),
                                                                       archive_write_free);
    check(tar.get(), archive_write_set_format_pax_restricted(tar.get()));
    check(tar.get(), archive_write_add_filter_gzip(tar.get()));
    // A value of 1 keeps the last block from being padded out to the full block size.
    check(tar.get(), archive_write_set_bytes_in_last_block(tar.get(), 1));
    check(tar.get(), archive_write_open2(tar.get(), &bytes, nullptr, append, nullptr, nullptr));
    for (const auto& member : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), member.name.c_str());
        archive_entry_set_filetype(entry.get(), member.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(member.folder ? 0755 : member.mode));
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(member.body.size()));
        // A fixed time keeps the current clock out of the archive and so out of its digest.
        archive_entry_set_mtime(entry.get(), FIXED_TIME, 0);
        check(tar.get(), archive_write_header(tar.get(), entry.get()));
        // Writing data returns a byte count or a negative code, so a failure is turned into a
        // fatal status for check to throw. Folders and empty files have no data to write.
        if (!member.body.empty() && archive_write_data(tar.get(), member.body.data(), member.body.size()) < 0)
            check(tar.get(), ARCHIVE_FATAL);
    }
    // Closing flushes the tar trailer and the remaining gzip data through append, so it must come
    // before the string is returned.
    check(tar.get(), archive_write_close(tar.get()));
    return bytes;
}

// Wraps text in single quotes for sh. A quote inside closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The Windows program QUILLMAR_STAND_IN_WINDOWS_JAVA names (scripts/check-windows builds one
// that answers the version probe under wine); empty when unset.
std::string windows_launcher() {
    const char* path = std::getenv("QUILLMAR_STAND_IN_WINDOWS_JAVA");
    if (!path || !*path)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that couldn't be opened leaves the fail bit without the end bit and is reported here;
    // one that opens but yields nothing is caught by the next check.
    if (!in.good() && !in.eof())
        throw std::runtime_error(std::string("QUILLMAR_STAND_IN_WINDOWS_JAVA: can't read ") + path);
    if (bytes.empty())
        throw std::runtime_error(std::string("QUILLMAR_STAND_IN_WINDOWS_JAVA: no program at ") + path);
    return bytes;
}

std::string make_archive(const std::string& os, JavaLayout layout) {
    // Prefixes the member names, giving jdk-17.0.13+11-jre/bin/java in one layout and bin/java in
    // the other, so both share one member list.
    const std::string top = layout == JavaLayout::top_folder ? std::string(RELEASE) + "-jre/" : "";
    const std::string release = "JAVA_VERSION=\"17.0.13\"\nIMPLEMENTOR=\"Quillmar stand-in\"\n";
    const std::string readme = "A stand-in runtime for tests and the demo.\n";
    if (os == "windows") {
        const std::string launcher = windows_launcher();
        return make_zip({{top + "bin/javaw.exe", launcher.empty() ? "stand-in javaw\n" : launcher},
                         {top + "bin/java.exe", launcher.empty() ? "stand-in java\n" : launcher},
                         {top + "lib/README", readme},
                         {top + "release", release}});
    }

    const fs::path host = host_java_17();
    // exec replaces the shell, so the caller gets Java's own exit code and signals reach Java
    // directly; "$@" passes arguments on unsplit. Without a Java here the archive is still built,
    // but its launcher prints an error and exits with 1.
    const std::string launcher =
        host.empty() ? std::string("#!/bin/sh\necho 'no Java 17 on this machine' >&2\nexit 1\n")
                     : "#!/bin/sh\nexec " + shell_quoted(host.string()) + " \"$@\"\n";
    std::vector<TarMember> members;
    // The flat layout has no enclosing folder, and its entry would have an empty name.
    if (!top.empty())
        members.push_back({top, "", 0755, true});
    members.push_back({top + "bin/", "", 0755, true});
    members.push_back({top + "bin/java", launcher, 0755});
    members.push_back({top + "lib/", "", 0755, true});
    members.push_back({top + "lib/README", readme});
    members.push_back({top + "release", release});
    return make_tar_gz(members);
}

// Uses the error-code overloads, so a missing or unreadable path counts as not runnable instead of
// throwing. Only the owner's execute bit is tested, and links are followed.
bool is_runnable(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) &&
           (fs::status(path, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

}  // namespace

// The name always says x64, whatever architecture was asked for. Flat Linux gives
// flat-OpenJDK17U-jre_x64_linux_hotspot_17.0.13_11.tar.gz.
std::string java_archive_name(const std::string& os, JavaLayout layout) {
    const std::string prefix = layout == JavaLayout::flat ? "flat-" : "";
    return prefix + "OpenJDK17U-jre_x64_" + os + "_hotspot_17.0.13_11" +
           (os == "windows" ? ".zip" : ".tar.gz");
}

// The lock is held while an archive is built, so a second caller waits instead of building it
// again. Map entries don't move when others are inserted, so the returned reference stays valid
// after the lock is released.
const std::string& java_runtime_archive(const std::string& os, JavaLayout layout) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, JavaLayout>, std::string> made;
    std::lock_guard lock(mutex);
    // Names other than windows share the linux entry.
    const std::string system = os == "windows" ? "windows" : "linux";
    auto [it, fresh] = made.try_emplace({system, layout});
    if (fresh)
        it->second = make_archive(system, layout);
    return it->second;
}

Json java_assets_reply(const std::string& base_url, const std::string& os, const std::string& arch,
                       JavaLayout layout) {
    const std::string name = java_archive_name(os, layout);
    const std::string& bytes = java_runtime_archive(os, layout);
    const std::string link = base_url + "/java/" + name;
    // The checksum and size describe the very bytes the cache holds; os and arch are only echoed
    // in the reply.
    const Json package = {{"checksum", sha256_hex(bytes)},
                          {"checksum_link", link + ".sha256.txt"},
                          {"download_count", 1},
                          {"link", link},
                          {"metadata_link", link + ".json"},
                          {"name", name},
                          {"signature_link", link + ".sig"},
                          {"size", bytes.size()}};
    const Json binary = {{"architecture", arch},
                         {"download_count", 1},
                         {"heap_size", "normal"},
                         {"image_type", "jre"},
                         {"jvm_impl", "hotspot"},
                         {"os", os},
                         {"package", package},
                         {"project", "jdk"},
                         {"scm_ref", std::string(RELEASE) + "_adopt"},
                         {"updated_at", "2024-10-16T10:00:00Z"}};
    const Json version = {{"build", 11},    {"major", 17},
                          {"minor", 0},     {"openjdk_version", "17.0.13+11"},
                          {"security", 13}, {"semver", "17.0.13+11"}};
    return Json::array({{{"binary", binary},
                         {"release_link", base_url + "/releases/" + RELEASE},
                         {"release_name", RELEASE},
                         {"vendor", "eclipse"},
                         {"version", version}}});
}

fs::path host_java_17() {
    const fs::path usual = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
    if (is_runnable(usual))
        return usual;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        // The last folder has no colon after it, so npos is cut down to the length. For "/a:/b"
        // the ranges are 0 to 2 and 3 to 5, then start becomes 6 and the loop ends. Empty folders
        // are skipped by the end > start test.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / "java";
        if (end > start && is_runnable(candidate)) {
            std::error_code error;
            // Follows links to the real launcher, keeping the path as found if that fails.
            const fs::path resolved = fs::canonical(candidate, error);
            return error ? candidate : resolved;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace quillmar::devserver
