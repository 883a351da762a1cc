#pragma once

#include <string>

namespace quillmar::gamelib {

// The addresses the library builds itself; everything else it follows from the files it
// fetched (a version file names its client jar and libraries).
struct Endpoints {
    std::string mojang_meta;       // <base>/mc/game/version_manifest_v2.json
    std::string mojang_resources;  // asset objects: <base>/<first two>/<hash>
    std::string mojang_libraries;  // libraries that name no address of their own
    std::string forge_maven;       // Forge's installers and version list
    // What the installer of FORGE_INSTALL_ID must hash to (SHA-256, lower case); "" trusts the
    // maven's .sha1 alone. The version is fixed, so its installer can be too.
    std::string forge_installer_sha256 = {};

    // The build settings (QUILLMAR_MOJANG_META_BASE …, QUILLMAR_FORGE_INSTALLER_SHA256), each
    // overridable by the environment.
    static Endpoints from_build_settings();
};

}  // namespace quillmar::gamelib
