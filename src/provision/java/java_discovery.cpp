#include "provision/java/java_discovery.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>

#include "core/parallel.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "provision/java/java_version.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool is_runnable_file(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
#ifdef _WIN32
    return true;
#else
    const auto perms = fs::status(path, error).permissions();
    return !error && (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
                         fs::perms::none;
#endif
}

// The first `name` on the PATH, trying each executable extension. A relative entry (an empty
// one is the current folder) would run whatever stands in the folder the launcher was started
// from, so only absolute ones count.
std::optional<fs::path> find_on_path(const JavaSearch& search, const std::string& name) {
    if (search.path_env.empty())
        return std::nullopt;
    for (const auto& entry : split(search.path_env, PATH_SEPARATOR)) {
        const fs::path folder = u8path(entry);
        if (!folder.is_absolute())
            continue;
        for (const auto& extension : search.path_extensions) {
            const fs::path candidate = folder / u8path(name + extension);
            if (is_runnable_file(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

// Sorted inside one root, so the order doesn't depend on the file system's.
bool is_java_work_folder(const fs::path& path) {
    return path_utf8(path.filename()).starts_with(JAVA_WORK_PREFIX);
}

std::vector<fs::path> java_launchers_below(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code error;
    if (!fs::is_directory(root, error))
        return found;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (is_java_work_folder(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (is_java_launcher_name(it->path()) && it->is_regular_file(error))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// Two names of one file give the same key.
std::string identity(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        resolved = fs::absolute(path, error).lexically_normal();
#ifdef _WIN32
    return lower_case(path_utf8(resolved));
#else
    return path_utf8(resolved);
#endif
}

void append_unique(std::vector<fs::path>& list, std::set<std::string>& seen, const fs::path& path) {
    if (seen.insert(identity(path)).second)
        list.push_back(path);
}

}  // namespace

JavaSearch JavaSearch::from_environment(const fs::path& runtime_dir) {
    JavaSearch search;
    search.runtime_dir = runtime_dir;
    search.path_env = platform::environment_text("PATH");
#ifdef _WIN32
    std::string pathext = platform::environment_text("PATHEXT");
    if (pathext.empty())
        pathext = ".COM;.EXE;.BAT;.CMD";
    for (auto& extension : split(pathext, ';'))
        if (!extension.empty())
            search.path_extensions.push_back(lower_case(extension));
    for (const char* folder :
         {"C:\\Program Files\\Eclipse Adoptium", "C:\\Program Files\\Microsoft", "C:\\Program Files\\Java",
          "C:\\Program Files\\Zulu", "C:\\Program Files\\BellSoft"})
        search.system_roots.push_back(u8path(folder));
#else
    search.path_extensions = {""};
    search.system_roots.push_back("/usr/lib/jvm");
#endif
    if (const std::string java_home = platform::environment_text("JAVA_HOME"); !java_home.empty())
        search.system_roots.push_back(u8path(java_home));
    return search;
}

bool is_java_launcher_name(const fs::path& path) {
#ifdef _WIN32
    return lower_case(path_utf8(path.filename())) == "javaw.exe";
#else
    return path.filename() == "java" && path.parent_path().filename() == "bin";
#endif
}

std::optional<int> java_major(const fs::path& executable, std::chrono::milliseconds timeout) {
    fs::path program = executable;
    // javaw prints nothing where a console would be needed; its sibling tells the version.
    if (lower_case(path_utf8(executable.filename())) == "javaw.exe") {
        const fs::path sibling = executable.parent_path() / "java.exe";
        std::error_code error;
        if (fs::is_regular_file(sibling, error))
            program = sibling;
    }
    platform::ProcessSpec spec;
    spec.program = program;
    spec.arguments = {"-version"};
    spec.no_window = true;
    const platform::ProcessResult result = platform::run_captured(spec, timeout);
    if (!result.started || result.timed_out)
        return std::nullopt;
    return parse_java_major(result.output);
}

std::vector<fs::path> managed_java_candidates(const JavaSearch& search) {
    struct Found {
        fs::path path;
        std::int64_t mtime_ns;
    };
    std::vector<fs::path> listed;
    std::set<std::string> seen;
    for (const fs::path& root : {search.runtime_dir / MANAGED_JAVA_FOLDER, search.runtime_dir})
        for (const auto& path : java_launchers_below(root))
            append_unique(listed, seen, path);

    std::vector<Found> found;
    for (const auto& path : listed)
        if (auto stat = platform::regular_file_stat(path))  // gone since the search: skipped
            found.push_back({path, stat->mtime_ns});
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.mtime_ns > b.mtime_ns; });
    std::vector<fs::path> ordered;
    for (auto& entry : found)
        ordered.push_back(std::move(entry.path));
    return ordered;
}

std::vector<fs::path> system_java_candidates(const JavaSearch& search) {
    std::vector<fs::path> list;
    std::set<std::string> seen;
#ifdef _WIN32
    auto on_path = find_on_path(search, "javaw");
    if (!on_path)
        on_path = find_on_path(search, "java");
#else
    const auto on_path = find_on_path(search, "java");
#endif
    if (on_path)
        append_unique(list, seen, *on_path);
    for (const auto& root : search.system_roots)
        for (const auto& path : java_launchers_below(root))
            append_unique(list, seen, path);
    return list;
}

namespace {

constexpr int PROBE_WORKERS = 4;

// A runtime is known by its real file and that file's size and time.
using ProbeKey = std::tuple<std::string, std::int64_t, std::int64_t>;

std::optional<ProbeKey> probe_key(const fs::path& executable) {
    std::error_code error;
    const fs::path real = fs::canonical(executable, error);
    const auto stat = platform::regular_file_stat(executable);
    if (error || !stat)
        return std::nullopt;
    return ProbeKey{path_utf8(real), stat->size, stat->mtime_ns};
}

std::mutex probe_mutex;
std::map<ProbeKey, int> probed_majors;  // successful probes only: a time-out is tried again

}  // namespace

std::optional<FoundJava> find_java(const JavaSearch& search, int minimum) {
    std::vector<ProbedJava> candidates;
    for (const auto& path : managed_java_candidates(search))
        candidates.push_back({path_utf8(path), true, std::nullopt});
    for (const auto& path : system_java_candidates(search))
        candidates.push_back({path_utf8(path), false, std::nullopt});

    // Links to one runtime (java-17 and java-1.17.0 folders, /usr/bin/java) share one probe.
    std::vector<std::optional<ProbeKey>> keys;
    std::map<ProbeKey, std::optional<int>> majors;
    std::vector<std::size_t> to_probe;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        keys.push_back(probe_key(u8path(candidates[i].path)));
        std::lock_guard lock(probe_mutex);
        if (!keys.back()) {
            to_probe.push_back(i);
        } else if (auto known = probed_majors.find(*keys.back()); known != probed_majors.end()) {
            majors[*keys.back()] = known->second;
        } else if (majors.emplace(*keys.back(), std::nullopt).second) {
            to_probe.push_back(i);
        }
    }
    std::vector<std::optional<int>> results(to_probe.size());
    run_parallel(
        to_probe.size(), PROBE_WORKERS,
        [&](std::size_t job, std::stop_token) {
            results[job] = java_major(u8path(candidates[to_probe[job]].path), search.probe_timeout);
        },
        FailurePolicy::finish_all);
    for (std::size_t job = 0; job < to_probe.size(); ++job) {
        const auto& key = keys[to_probe[job]];
        if (!key) {
            candidates[to_probe[job]].major = results[job];
            continue;
        }
        majors[*key] = results[job];
        if (results[job]) {
            std::lock_guard lock(probe_mutex);
            probed_majors[*key] = *results[job];
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (keys[i])
            candidates[i].major = majors[*keys[i]];

    auto chosen = choose_java(candidates, minimum);
    if (!chosen)
        return std::nullopt;
    for (const auto& candidate : candidates)
        if (candidate.path == *chosen)
            return FoundJava{*chosen, *candidate.major};
    return std::nullopt;
}

std::optional<std::string> java_path(const JavaSearch& search, int minimum) {
    auto found = find_java(search, minimum);
    return found ? std::optional<std::string>(found->path) : std::nullopt;
}

std::string host_arch() {
    return vendor_arch(platform::host_arch());
}

}  // namespace quillmar
