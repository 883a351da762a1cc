#include "gamelib/libraries.h"

#include <set>

#include "core/confined_path.h"
#include "core/user_error.h"
#include "gamelib/maven_name.h"
#include "gamelib/placeholders.h"

namespace quillmar::gamelib {

namespace {

std::string with_slash(std::string base) {
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base;
}

// A downloads.artifact / downloads.classifiers entry.
LibraryFile file_from_download(const Json& download, const std::string& fallback_path) {
    LibraryFile file;
    file.path = download.value("path", Json()).is_string() ? download["path"].get<std::string>() : "";
    if (file.path.empty())
        file.path = fallback_path;
    if (!is_plain_relative_path(file.path))
        throw UserError("Недопустимый путь библиотеки: «" + file.path + "».");
    file.url = download.value("url", Json()).is_string() ? download["url"].get<std::string>() : "";
    file.sha1 = download.value("sha1", Json()).is_string() ? download["sha1"].get<std::string>() : "";
    if (auto size = download.find("size"); size != download.end() && size->is_number_unsigned())
        file.size = size->get<std::uint64_t>();
    return file;
}

// An entry that names only its coordinate: the maven at its "url", else Mojang's libraries.
LibraryFile file_from_name(const Json& library, const std::string& path, const std::string& libraries_base) {
    std::string base = library.value("url", Json()).is_string() ? library["url"].get<std::string>() : "";
    if (base.empty())
        base = libraries_base;
    return {path, with_slash(base) + path, "", std::nullopt};
}

std::string library_name(const Json& library) {
    const Json& name = library.value("name", Json());
    return name.is_string() ? name.get<std::string>() : std::string();
}

const Json* downloads_member(const Json& library, const char* key) {
    auto downloads = library.find("downloads");
    if (downloads == library.end() || !downloads->is_object())
        return nullptr;
    auto found = downloads->find(key);
    return found == downloads->end() || !found->is_object() ? nullptr : &*found;
}

std::optional<LibraryFile> old_style_native(const Json& library, const MavenName& name,
                                            const Environment& environment) {
    const Json& natives = library["natives"];
    auto classifier = natives.find(environment.os_name);
    if (classifier == natives.end() || !classifier->is_string())
        return std::nullopt;
    const std::string resolved =
        substitute(classifier->get<std::string>(), {{"arch", environment.bitness()}});
    const Json* classifiers = downloads_member(library, "classifiers");
    if (!classifiers || !classifiers->contains(resolved))
        return std::nullopt;  // real case: a natives map naming a classifier nobody published
    MavenName native_name = name;
    native_name.classifier = resolved;
    return file_from_download((*classifiers)[resolved], native_name.path());
}

}  // namespace

std::vector<SelectedLibrary> select_libraries(const Json& version, const Environment& environment,
                                              const std::string& libraries_base) {
    std::vector<SelectedLibrary> selected;
    std::set<std::string> keys;
    const Json libraries = version.value("libraries", Json::array());
    for (const auto& library : libraries) {
        if (!library.is_object() || !rules_allow(library.value("rules", Json()), environment))
            continue;
        const std::string text = library_name(library);
        auto name = parse_maven_name(text);
        if (!name)
            throw UserError("Недопустимое имя библиотеки: «" + text + "».");
        if (!keys.insert(name->library_key()).second)
            continue;

        SelectedLibrary entry{text, std::nullopt, std::nullopt, {}};
        const bool has_natives = library.contains("natives") && library["natives"].is_object();
        if (const Json* artifact = downloads_member(library, "artifact"))
            entry.artifact = file_from_download(*artifact, name->path());
        else if (!has_natives)
            entry.artifact = file_from_name(library, name->path(), libraries_base);
        if (has_natives) {
            entry.native = old_style_native(library, *name, environment);
            if (auto extract = library.find("extract"); extract != library.end() && extract->is_object())
                for (const auto& prefix : extract->value("exclude", Json::array()))
                    if (prefix.is_string())
                        entry.extract_exclude.push_back(prefix.get<std::string>());
        }
        if (entry.artifact || entry.native)
            selected.push_back(std::move(entry));
    }
    return selected;
}

std::vector<LibraryFile> all_library_files(const Json& libraries, const std::string& libraries_base) {
    std::vector<LibraryFile> files;
    if (!libraries.is_array())
        return files;
    for (const auto& library : libraries) {
        if (!library.is_object())
            continue;
        const std::string path = maven_path(library_name(library));
        if (const Json* artifact = downloads_member(library, "artifact"))
            files.push_back(file_from_download(*artifact, path));
        else
            files.push_back(file_from_name(library, path, libraries_base));
    }
    return files;
}

}  // namespace quillmar::gamelib
