#include "gamelib/forge_versions.h"

#include "core/text.h"

namespace quillmar::gamelib {

std::vector<std::string> maven_metadata_versions(std::string_view xml) {
    std::vector<std::string> versions;
    const std::string_view open = "<version>";
    const std::string_view close = "</version>";
    // Only inside <versions>: the top-level <version> element names the newest one again.
    size_t at = xml.find("<versions>");
    const size_t end = xml.find("</versions>");
    if (at == std::string_view::npos || end == std::string_view::npos)
        return versions;
    while (true) {
        at = xml.find(open, at);
        if (at == std::string_view::npos || at > end)
            return versions;
        at += open.size();
        const size_t stop = xml.find(close, at);
        if (stop == std::string_view::npos || stop > end)
            return versions;
        versions.push_back(trim(xml.substr(at, stop - at)));
        at = stop + close.size();
    }
}

}  // namespace quillmar::gamelib
