// Maven coordinates from version files and installer profiles: a parsed name spells itself back
// to the same name, and its path stays below the folder it is joined to.
#include "gamelib/maven_name.h"
#include "core/confined_path.h"
#include "core/user_error.h"
#include "support/fuzz_support.h"

using namespace quillmar;
using namespace quillmar::gamelib;

namespace {

std::string spelt(const MavenName& name) {
    std::string text = name.group + ":" + name.artifact + ":" + name.version;
    if (!name.classifier.empty())
        text += ":" + name.classifier;
    return text + "@" + name.extension;
}

bool same(const MavenName& a, const MavenName& b) {
    return a.group == b.group && a.artifact == b.artifact && a.version == b.version &&
           a.classifier == b.classifier && a.extension == b.extension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const auto name = parse_maven_name(text);
    try {
        const std::string path = maven_path(text);
        fuzz::check(name && path == name->path(), "maven_path disagrees with the parsed name");
    } catch (const UserError&) {
        fuzz::check(!name, "maven_path refused a name that parses");
    }
    if (!name)
        return 0;

    const std::string path = name->path();
    fuzz::check(is_plain_relative_path(path) && normalize_relative_path(path) == path,
                "a coordinate's path is not a plain path below its folder", path);
    const auto again = parse_maven_name(spelt(*name));
    fuzz::check(again && same(*again, *name), "a coordinate doesn't spell itself back", spelt(*name));
    return 0;
}
