#include "gamelib/endpoints.h"

#include "core/build_settings.h"
#include "core/text.h"

namespace quillmar::gamelib {

namespace {

std::string without_slash(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

}  // namespace

Endpoints Endpoints::from_build_settings() {
    return {without_slash(build_setting("QUILLMAR_MOJANG_META_BASE")),
            without_slash(build_setting("QUILLMAR_MOJANG_RESOURCES_BASE")),
            without_slash(build_setting("QUILLMAR_MOJANG_LIBRARIES_BASE")),
            without_slash(build_setting("QUILLMAR_FORGE_MAVEN_BASE")),
            lower_case(build_setting("QUILLMAR_FORGE_INSTALLER_SHA256"))};
}

}  // namespace quillmar::gamelib
