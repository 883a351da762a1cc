/*
 * Reads the base addresses without trailing slashes, so that callers can append "/" and a path,
 * and the installer digest in lower case; the values fill the fields by position.
 */
#include "gamelib/endpoints.h"

#include "core/build_settings.h"
#include "core/text.h"

namespace quillmar::gamelib {

Endpoints Endpoints::from_build_settings() {
    return {without_trailing_slashes(build_setting("QUILLMAR_MOJANG_META_BASE")),
            without_trailing_slashes(build_setting("QUILLMAR_MOJANG_RESOURCES_BASE")),
            without_trailing_slashes(build_setting("QUILLMAR_MOJANG_LIBRARIES_BASE")),
            without_trailing_slashes(build_setting("QUILLMAR_FORGE_MAVEN_BASE")),
            lower_case(build_setting("QUILLMAR_FORGE_INSTALLER_SHA256"))};
}

}  // namespace quillmar::gamelib
