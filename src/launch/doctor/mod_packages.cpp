#include "launch/doctor/mod_packages.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/archive.h"
#include "core/file_links.h"
#include "core/paths.h"
#include "core/text.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view MODS_TOML = "META-INF/mods.toml";
constexpr std::string_view CLASS_SUFFIX = ".class";

// A TOML string value at the start of `text`: basic ("…" with escapes) or literal ('…').
std::optional<std::string> toml_string(std::string_view text) {
    if (text.empty() || (text[0] != '"' && text[0] != '\''))
        return std::nullopt;
    const char quote = text[0];
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == quote)
            return value;
        if (c == '\\' && quote == '"' && i + 1 < text.size()) {
            value += text[++i];
            continue;
        }
        value += c;
    }
    return std::nullopt;
}

// The package a class entry ("com/simibubi/create/Foo.class") lives in, or nothing.
std::optional<std::string> package_of_entry(std::string_view name) {
    if (name.size() <= CLASS_SUFFIX.size() || !name.ends_with(CLASS_SUFFIX) || name.starts_with("META-INF/"))
        return std::nullopt;
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return std::nullopt;
    std::string package(name.substr(0, slash));
    std::replace(package.begin(), package.end(), '/', '.');
    return package;
}

struct JarRead {
    std::vector<ModJar::Mod> mods;
    std::set<std::string> packages;
};

JarRead read_jar(const fs::path& jar, bool packages) {
    JarRead read;
    ArchiveReader reader(jar, {.max_members = MOD_JAR_ENTRIES_MAX, .max_bytes = MODS_TOML_MAX_BYTES});
    bool toml_read = false;
    while (const auto member = reader.next()) {
        if (!member->regular_file)
            continue;
        if (!toml_read && member->name == MODS_TOML) {
            read.mods = mods_of_toml(reader.read());
            toml_read = true;
            if (!packages)
                break;
            continue;
        }
        if (packages && read.packages.size() < MOD_JAR_PACKAGES_MAX)
            if (auto package = package_of_entry(member->name))
                read.packages.insert(std::move(*package));
    }
    return read;
}

}  // namespace

std::vector<ModJar::Mod> mods_of_toml(std::string_view toml) {
    std::vector<ModJar::Mod> mods;
    bool in_mods = false;
    for (std::size_t at = 0; at < toml.size();) {
        const std::size_t end = std::min(toml.find('\n', at), toml.size());
        const std::string line = trim(toml.substr(at, end - at));
        at = end + 1;
        if (line.starts_with("[")) {
            in_mods = line.starts_with("[[mods]]");
            if (in_mods)
                mods.emplace_back();
            continue;
        }
        if (!in_mods)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trim(std::string_view(line).substr(0, equals));
        const auto value = toml_string(trim(std::string_view(line).substr(equals + 1)));
        if (!value)
            continue;
        if (key == "modId")
            mods.back().id = *value;
        else if (key == "displayName")
            mods.back().name = *value;
    }
    std::erase_if(mods, [](const ModJar::Mod& mod) { return mod.id.empty(); });
    return mods;
}

InstalledMods InstalledMods::read(const fs::path& mods_dir, bool packages) {
    InstalledMods installed;
    std::error_code ec;
    if (is_link(mods_dir) || !fs::is_directory(mods_dir, ec))
        return installed;
    std::vector<fs::path> jars;
    fs::directory_iterator it(mods_dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_error;
        const std::string name = path_utf8(it->path().filename());
        if (!name.ends_with(".jar") || is_link(*it) || !it->is_regular_file(entry_error))
            continue;
        jars.push_back(it->path());
    }
    std::sort(jars.begin(), jars.end());
    if (jars.size() > MOD_JARS_MAX)
        jars.resize(MOD_JARS_MAX);
    for (const fs::path& jar : jars) {
        ModJar mod_jar{path_utf8(jar.filename()), {}};
        JarRead read;
        try {
            read = read_jar(jar, packages);
        } catch (const std::exception&) {
            // A broken jar tells nothing; the others still do.
        }
        mod_jar.mods = std::move(read.mods);
        const std::size_t index = installed._jars.size();
        installed._jars.push_back(std::move(mod_jar));
        for (const std::string& package : read.packages)
            installed._packages.emplace(package, index);
    }
    return installed;
}

const ModJar* InstalledMods::by_package(std::string_view package) const {
    const auto found = _packages.find(std::string(package));
    return found == _packages.end() ? nullptr : &_jars[found->second];
}

const ModJar* InstalledMods::by_file(std::string_view file) const {
    for (const ModJar& jar : _jars)
        if (jar.file == file)
            return &jar;
    return nullptr;
}

const ModJar* InstalledMods::by_mod(std::string_view mod_id) const {
    for (const ModJar& jar : _jars)
        for (const ModJar::Mod& mod : jar.mods)
            if (mod.id == mod_id)
                return &jar;
    return nullptr;
}

}  // namespace quillmar
