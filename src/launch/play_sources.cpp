#include "launch/play_sources.h"

#include "core/build_settings.h"

namespace quillmar {

PlaySources PlaySources::from_build_settings() {
    return {build_setting("QUILLMAR_ADOPTIUM_BASE"), gamelib::Endpoints::from_build_settings(), {}, {}, {}};
}

JavaSearch PlaySources::search_in(const std::filesystem::path& runtime_dir) const {
    return java_search ? java_search(runtime_dir) : JavaSearch::from_environment(runtime_dir);
}

}  // namespace quillmar
