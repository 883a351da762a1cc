#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmar::gamelib {

// Path of Forge's version list on its maven (standard maven metadata).
inline constexpr const char* FORGE_METADATA_PATH = "net/minecraftforge/forge/maven-metadata.xml";

// The <version> values of a maven-metadata.xml, in document order.
std::vector<std::string> maven_metadata_versions(std::string_view xml);

}  // namespace quillmar::gamelib
