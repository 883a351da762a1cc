/*
 * Checks how Forge versions are read out of maven metadata: those inside the versions block, in
 * file order and without surrounding blanks. The 1.21.4-54.0.0 given elsewhere in the sample must
 * not show up.
 */
#include <gtest/gtest.h>

#include "gamelib/forge_versions.h"

namespace quillmar::gamelib {
namespace {

TEST(ForgeVersions, VersionsOfMavenMetadata) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>net.minecraftforge</groupId>
  <artifactId>forge</artifactId>
  <version>1.21.4-54.0.0</version>
  <versioning>
    <latest>1.21.4-54.0.0</latest>
    <versions>
      <version>1.20.1-47.4.0</version>
      <version> 1.20.1-47.4.20 </version>
    </versions>
  </versioning>
</metadata>)";
    EXPECT_EQ(maven_metadata_versions(xml), (std::vector<std::string>{"1.20.1-47.4.0", "1.20.1-47.4.20"}));
    EXPECT_TRUE(maven_metadata_versions("<html>Not Found</html>").empty());
    // A block cut off before its closing tags gives nothing, not the half-read 1.0.
    EXPECT_TRUE(maven_metadata_versions("<versions><version>1.0").empty());
}

}  // namespace
}  // namespace quillmar::gamelib
