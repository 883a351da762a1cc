#include "provision/pack/launcher_files.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_links.h"
#include "core/paths.h"
#include "core/text.h"
#include "provision/client_options.h"
#include "provision/game_folder_lock.h"
#include "provision/pack/pack_record.h"
#include "provision/pack/staged_unpack.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TICKET_FOLDER = "config/quillmar-local";
constexpr std::string_view MOD_KEY = "config/vexomauth/public-key.pem";
constexpr std::array<std::string_view, 3> TEMPORARY_ENDINGS = {".part", ".resume", ".resume.json"};
constexpr std::string_view WRITER_TEMPORARY = ".tmp-";
constexpr size_t DOWNLOAD_TAG_DIGITS = 12;

// Folders the game fills and the launcher never writes: a world alone may hold thousands of files.
constexpr std::array<std::string_view, 4> GAME_OWN_FOLDERS = {"saves", "logs", "crash-reports",
                                                              "screenshots"};

// How Windows sees a name: any case, trailing dots and blanks dropped.
std::string windows_form(std::string_view relative) {
    std::string form;
    form.reserve(relative.size());
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string_view step = relative.substr(start, end - start);
        const size_t last = step.find_last_not_of(". ");
        if (last != std::string_view::npos)
            step = step.substr(0, last + 1);
        if (!form.empty())
            form += '/';
        form += lower_case(step);
        start = end + 1;
    }
    return form;
}

}  // namespace

bool is_launcher_file(std::string_view relative);

namespace {

// The JSON writer's `<name>.tmp-<random>`: twenty digits now, fifteen or more before they were
// padded (a random 64-bit number has fewer only once in a few hundred thousand). A player's
// `backup.tmp-2` is no such thing.
// Of a launcher file of its own (the record, resume state), any number of digits will do.
bool is_writer_temporary(std::string_view name) {
    const size_t at = name.rfind(WRITER_TEMPORARY);
    if (at == std::string_view::npos || at == 0)
        return false;
    const std::string_view digits = name.substr(at + WRITER_TEMPORARY.size());
    if (digits.empty() || digits.size() > 20 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return digits.size() >= 15 || is_launcher_file(name.substr(0, at));
}

bool is_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// The file a download's `<name>.<12 hex>.part` is for, or nothing for any other name.
std::optional<std::string_view> download_part_target(std::string_view name) {
    if (!name.ends_with(".part"))
        return std::nullopt;
    name.remove_suffix(std::string_view(".part").size());
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 != DOWNLOAD_TAG_DIGITS ||
        !is_hex(name.substr(dot + 1)))
        return std::nullopt;
    return name.substr(0, dot);
}

// The copy of the client jar that the Forge step makes as versions/<id>/<id>.jar.part.
bool is_client_jar_part(const fs::path& file) {
    const std::string name = path_utf8(file.filename());
    const fs::path folder = file.parent_path();
    return name.ends_with(".jar.part") && name == path_utf8(folder.filename()) + ".jar.part" &&
           path_utf8(folder.parent_path().filename()) == "versions";
}

bool is_game_own_folder(const fs::path& path) {
    const std::string name = lower_case(path_utf8(path.filename()));
    return std::find(GAME_OWN_FOLDERS.begin(), GAME_OWN_FOLDERS.end(), name) != GAME_OWN_FOLDERS.end();
}

}  // namespace

bool is_launcher_file(std::string_view relative) {
    const std::string form = windows_form(relative);
    if (form.starts_with(UNPACK_STAGING_PREFIX))
        return true;
    if (form == GAME_FOLDER_LOCK_NAME || form == PACK_RECORD_NAME || form == CLIENT_DEFAULTS_MARKER ||
        form == MOD_KEY)
        return true;
    if (form == TICKET_FOLDER || (form.starts_with(TICKET_FOLDER) && form[TICKET_FOLDER.size()] == '/'))
        return true;
    const std::string_view name = std::string_view(form).substr(form.rfind('/') + 1);
    return form.find(WRITER_TEMPORARY) != std::string::npos ||
           std::any_of(TEMPORARY_ENDINGS.begin(), TEMPORARY_ENDINGS.end(),
                       [name](std::string_view ending) { return name.ends_with(ending); });
}

bool is_stale_temporary(const fs::path& file) {
    const std::string name = path_utf8(file.filename());
    if (is_writer_temporary(name) || is_client_jar_part(file))
        return true;
    const auto target = download_part_target(name);
    if (!target)
        return false;
    std::error_code error;
    for (const char* state : {".resume", ".resume.json"})
        if (fs::exists(fs::symlink_status(file.parent_path() / u8path(std::string(*target) + state), error)))
            return false;
    return true;
}

namespace {

// Resume state, and a download's part that it keeps.
bool is_resume_state(const fs::path& file) {
    const std::string name = path_utf8(file.filename());
    return name.ends_with(".resume") || name.ends_with(".resume.json") || download_part_target(name);
}

void sweep(const fs::path& game_dir, bool resume_state_too) {
    std::vector<fs::path> staging;
    std::error_code error;
    fs::recursive_directory_iterator it(game_dir, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // The types come with the folder's listing: no look at each file (a game folder holds
        // thousands of assets).
        std::error_code type_error;
        if (is_link(*it))
            continue;
        if (it->is_directory(type_error)) {
            if (it.depth() == 0 && is_game_own_folder(it->path()))
                it.disable_recursion_pending();
            if (it.depth() == 0 && path_utf8(it->path().filename()).starts_with(UNPACK_STAGING_PREFIX)) {
                it.disable_recursion_pending();
                staging.push_back(it->path());
            }
            continue;
        }
        if (it->is_regular_file(type_error) &&
            (is_stale_temporary(it->path()) || (resume_state_too && is_resume_state(it->path())))) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
    for (const fs::path& folder : staging) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

}  // namespace

void sweep_stale_temporaries(const fs::path& game_dir) {
    sweep(game_dir, false);
}

void discard_partial_downloads(const fs::path& folder) {
    sweep(folder, true);
}

}  // namespace quillmar
