/*
 * Resolves a named setting, first from the process environment and then from a table of
 * compiled-in defaults.
 */
#include "core/build_settings.h"

#include <cstdlib>
#include <map>

#include "build_defaults.h"

namespace quillmar {

std::string build_setting(const std::string& name) {
    // An empty variable counts as unset, so it cannot blank out a default.
    if (const char* value = std::getenv(name.c_str()); value && *value)
        return value;
    // Built once, on the first call that the environment does not answer; the environment itself
    // is read again on every call.
    static const std::map<std::string, std::string> defaults = {
        {"QUILLMAR_API_BASE", QUILLMAR_DEFAULT_API_BASE},
        {"QUILLMAR_ADOPTIUM_BASE", QUILLMAR_DEFAULT_ADOPTIUM_BASE},
        {"QUILLMAR_MOJANG_META_BASE", QUILLMAR_DEFAULT_MOJANG_META_BASE},
        {"QUILLMAR_MOJANG_RESOURCES_BASE", QUILLMAR_DEFAULT_MOJANG_RESOURCES_BASE},
        {"QUILLMAR_MOJANG_LIBRARIES_BASE", QUILLMAR_DEFAULT_MOJANG_LIBRARIES_BASE},
        {"QUILLMAR_FORGE_MAVEN_BASE", QUILLMAR_DEFAULT_FORGE_MAVEN_BASE},
        {"QUILLMAR_CA_BUNDLE", QUILLMAR_DEFAULT_CA_BUNDLE},
        {"QUILLMAR_FORGE_INSTALLER_SHA256", QUILLMAR_DEFAULT_FORGE_INSTALLER_SHA256},
    };
    auto it = defaults.find(name);
    return it == defaults.end() ? std::string() : it->second;
}

}  // namespace quillmar
