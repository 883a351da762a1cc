/*
 * Installs Forge on top of a Mojang version, taking nearly all its input from one installer jar.
 * The jar is checked first, then its profile and version file steer the rest: which libraries to
 * fetch or unpack, which data members the processors need, and which Mojang version goes in first.
 * The library paths gathered on the way become the list of files the processors may run. The steps
 * depend on that order, and the Forge version file is written last because the next install reads
 * it as proof that this one finished.
 */
#include "gamelib/forge_install.h"

#include <random>

#include "core/constants.h"
#include "core/hashing.h"
#include "core/json_file.h"
#include "core/json_input.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "gamelib/assets.h"
#include "gamelib/forge_processors.h"
#include "gamelib/forge_profile.h"
#include "gamelib/game_layout.h"
#include "gamelib/jar_reader.h"
#include "gamelib/libraries.h"
#include "gamelib/vanilla_install.h"
#include "gamelib/version_store.h"
#include "platform/platform.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

// A folder under the system's temporary folder, removed with its contents.
struct ScratchDir {
    fs::path path;
    // Two random numbers go into the name because create_directories accepts a folder that already
    // exists, so two installs with the same name would share one.
    ScratchDir() {
        std::random_device random;
        path = fs::temp_directory_path() /
               ("quillmar-forge-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        // The error_code overload does not throw on a file it cannot delete. An exception leaving
        // a destructor would end the program, and this one also runs while an install error is
        // unwinding.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Turns an absent member into a UserError naming it, so callers can use the result without a
// check. A jar that cannot be opened or read still fails with the reader's own std::runtime_error.
std::string installer_entry(const fs::path& installer, const std::string& name) {
    auto bytes = read_jar_entry(installer, name);
    if (!bytes)
        throw UserError("Установщик Forge повреждён: в нём нет " + name + ".");
    return std::move(*bytes);
}

// The .sha1 beside it comes from the same maven as the installer, so for the one version the
// launcher installs the build pins the installer itself. Nothing of a refused one is kept.
void check_pinned(const InstallContext& context, const std::string& install_id, const fs::path& installer) {
    const std::string& pinned = context.endpoints.forge_installer_sha256;
    // The tests run from cheap to costly: the jar is hashed only when a pin is set and the id is
    // the pinned one. Any other version rests on the maven's SHA-1 alone.
    if (pinned.empty() || install_id != FORGE_INSTALL_ID || file_matches(installer, Digest::sha256(pinned)))
        return;
    // A failed removal is ignored, since the refusal below must be raised either way.
    std::error_code ignored;
    fs::remove(installer, ignored);
    throw UserError(FORGE_INSTALLER_NOT_PINNED, ErrorKind::integrity);
}

// The cached installer counts only with the digest the maven published when it was fetched,
// so a repeated install asks the network nothing.
fs::path ensure_installer(const InstallContext& context, const std::string& install_id,
                          const fs::path& game_dir) {
    // The same relative path serves twice: under libraries/ for the local copy and behind the
    // maven root for the address.
    const std::string relative = forge_installer_path(install_id);
    const fs::path installer = u8path(GameLayout(game_dir).library(relative));
    const fs::path digest_file = installer.parent_path() / (path_utf8(installer.filename()) + ".sha1");
    // A missing digest file, text that is not a SHA-1, or a jar that no longer matches it all lead
    // to the download below.
    if (auto stored = read_file_bytes(digest_file);
        stored && is_sha1_hex(*stored) && file_matches(installer, Digest::sha1(*stored))) {
        // The pin is tested on the cached path too, because the stored .sha1 only repeats what the
        // maven said.
        check_pinned(context, install_id, installer);
        return installer;
    }
    const std::string url = context.endpoints.forge_maven + "/" + relative;
    const std::string sha1 = context.downloads.fetch_sha1(url);
    context.downloads.ensure_one({url, installer, sha1, std::nullopt});
    check_pinned(context, install_id, installer);
    // Written only after the download and the pin check have passed. An install cut off earlier
    // finds no matching digest next time and asks the maven again.
    write_file_atomic(digest_file, sha1);
    return installer;
}

Json parse_version(const std::string& bytes, const ForgeProfile& profile) {
    Json version;
    try {
        version = parse_json_limited(bytes, OnMalformed::raise);
    } catch (const Json::exception&) {
        throw UserError("Установщик Forge повреждён: не читается " + profile.version_entry + ".");
    }
    // The type is tested first because value() works only on an object. The id and parent must
    // equal the profile's, for example "1.20.1-forge-47.4.20" and "1.20.1", since the paths are
    // built from the profile while these bytes are what gets saved.
    if (!version.is_object() || version.value("id", "") != profile.version_id ||
        version.value("inheritsFrom", "") != profile.minecraft)
        throw UserError("Установщик Forge повреждён: описание версии не совпадает с профилем.");
    return version;
}

// Sorts the files by where they come from: one with an address goes to downloads, one without to
// bundled, and both kinds have their path in paths.
struct ForgeLibraries {
    std::vector<DownloadItem> downloads;
    std::vector<LibraryFile> bundled;  // no address: from the installer's maven/ folder
    std::set<std::string> paths;       // every library path, as processors name them
};

// Joins two lists: every file the profile names, which the processors need, and the files the
// version selects for this system, which the game needs. A file in both is queued twice but stands
// once in paths.
ForgeLibraries forge_libraries(const InstallContext& context, const ForgeProfile& profile,
                               const Json& version, const GameLayout& layout) {
    const std::string& base = context.endpoints.mojang_libraries;
    std::vector<LibraryFile> files = all_library_files(profile.json.value("libraries", Json::array()), base);
    for (const auto& library : select_libraries(version, context.environment, base))
        for (const auto* file : {&library.artifact, &library.native})
            if (*file)
                files.push_back(**file);
    ForgeLibraries result;
    for (auto& file : files) {
        const std::string path = layout.library(file.path);
        result.paths.insert(path);
        if (file.url.empty()) {
            result.bundled.push_back(file);
            continue;
        }
        // An entry without a SHA-1 costs one extra request here, so the download below has a
        // digest to be checked against.
        std::string sha1 = file.sha1.empty() ? context.downloads.fetch_sha1(file.url) : file.sha1;
        result.downloads.push_back({file.url, u8path(path), std::move(sha1), file.size});
    }
    return result;
}

void unpack_bundled(const std::vector<LibraryFile>& bundled, const fs::path& installer,
                    const GameLayout& layout) {
    for (const auto& file : bundled) {
        const fs::path target = u8path(layout.library(file.path));
        // Only a file with a known SHA-1 can be kept. Without one there is nothing to compare, so
        // it is written again from the installer on every install.
        if (is_sha1_hex(file.sha1) && file_matches(target, Digest::sha1(file.sha1), file.size))
            continue;
        const std::string bytes = installer_entry(installer, "maven/" + file.path);
        // The bytes are compared in memory before the write, so a wrong member never replaces the
        // file on disk.
        if ((is_sha1_hex(file.sha1) && sha1_hex(bytes) != file.sha1) ||
            (file.size && bytes.size() != *file.size))
            throw UserError("Установщик Forge повреждён: не совпадает SHA-1 файла " + file.path + ".");
        fs::create_directories(target.parent_path());
        write_file_atomic(target, bytes);
    }
}

void unpack_data(const ForgeProfile& profile, const fs::path& installer, const fs::path& data_dir) {
    for (const auto& name : installer_data_entries(profile.json, "client")) {
        // The member's folders are kept: "data/client.lzma" lands in <data_dir>/data/client.lzma.
        const fs::path target = data_dir / u8path(name);
        fs::create_directories(target.parent_path());
        write_file_atomic(target, installer_entry(installer, name));
    }
}

// Forge's launch ignores the client jar by the launched version's name, so the Mojang jar
// must also be there as versions/<forge id>/<forge id>.jar.
void provide_client_jar(const Json& parent, const ForgeProfile& profile, const GameLayout& layout) {
    const Json client = parent.value("downloads", Json::object()).value("client", Json::object());
    const std::string sha1 = client.value("sha1", "");
    const fs::path target = u8path(layout.version_jar(profile.version_id));
    if (file_matches(target, Digest::sha1(sha1)))
        return;
    // The copy is made under a ".part" name and swapped in when complete, so an interrupted copy
    // never stands under the real name. A ".part" left by an earlier run is overwritten.
    const fs::path part = target.parent_path() / (path_utf8(target.filename()) + ".part");
    fs::create_directories(target.parent_path());
    fs::copy_file(u8path(layout.version_jar(profile.minecraft)), part, fs::copy_options::overwrite_existing);
    if (const Done replaced = platform::replace_file(part, target); !replaced)
        throw UserError("Не удалось сохранить файл " + path_utf8(target) + ": " + replaced.error());
}

}  // namespace

std::string forge_installer_path(const std::string& install_id) {
    return "net/minecraftforge/forge/" + install_id + "/forge-" + install_id + "-installer.jar";
}

void install_forge(const InstallContext& context, const std::string& install_id, const fs::path& game_dir,
                   const fs::path& java) {
    // The id becomes part of file paths and of an address, so it is checked before either is
    // built.
    if (!is_safe_version_id(install_id))
        throw UserError("Недопустимый идентификатор Forge: «" + install_id + "».");
    const std::string title = "Forge " + install_id;
    const GameLayout layout(game_dir);

    context.reporter.status(title + ": получаем установщик…");
    const fs::path installer = ensure_installer(context, install_id, game_dir);
    const ForgeProfile profile = parse_forge_profile(installer_entry(installer, "install_profile.json"));
    // The raw bytes are kept beside the parsed form. They are compared with the installed file and
    // written unchanged, and writing the JSON out anew could alter them and break that comparison.
    const std::string version_bytes = installer_entry(installer, profile.version_entry);
    const Json version = parse_version(version_bytes, profile);

    // Must come before the processors, which are given the Mojang jar's path, and before
    // provide_client_jar, which copies that jar and takes its SHA-1 from this result.
    const Json parent = install_vanilla(context, profile.minecraft, game_dir);

    ForgeLibraries libraries = forge_libraries(context, profile, version, layout);
    context.downloads.ensure(std::move(libraries.downloads), context.reporter, title);
    unpack_bundled(libraries.bundled, installer, layout);

    // Serves as both the data folder and the processors' working folder. It lives until the
    // function returns or throws, so it outlasts every step.
    ScratchDir scratch;
    unpack_data(profile, installer, scratch.path);
    ProcessorSetting setting{layout,
                             "client",
                             layout.version_jar(profile.minecraft),
                             path_utf8(installer),
                             path_utf8(scratch.path),
                             profile.minecraft};
    // Read before the write at the end, which would make the two always equal. A missing file or
    // different bytes mean the steps without outputs cannot be taken as done.
    const auto installed = read_file_bytes(u8path(layout.version_json(profile.version_id)));
    ProcessorRunSetting run{java,
                            scratch.path,
                            context.environment.classpath_separator,
                            std::move(libraries.paths),
                            installed && *installed == version_bytes,
                            title,
                            context.downloads.stop()};
    run_processors(plan_processors(profile.json, setting), run, context.reporter);

    provide_client_jar(parent, profile, layout);
    // A first install that fails earlier leaves no version file, so the next one runs the steps
    // without declared outputs again.
    write_file_atomic(u8path(layout.version_json(profile.version_id)), version_bytes);
    context.reporter.status(title + " установлен");
}

}  // namespace quillmar::gamelib
