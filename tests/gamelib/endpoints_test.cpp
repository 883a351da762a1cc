/*
 * Checks that the server addresses built into the program can be replaced through environment
 * variables, and that a trailing slash is dropped either way.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "gamelib/endpoints.h"

namespace quillmar::gamelib {
namespace {

// The stand-in and the demo move the addresses through the environment.
TEST(Endpoints, BuildSettingsWithEnvironmentOverrides) {
    setenv("QUILLMAR_FORGE_MAVEN_BASE", "https://127.0.0.1:4443/forge/maven/", 1);
    setenv("QUILLMAR_MOJANG_META_BASE", "https://127.0.0.1:4443/mojang/meta", 1);
    const Endpoints endpoints = Endpoints::from_build_settings();
    // The environment belongs to the whole process, so the variables go before the checks and
    // later tests don't inherit them.
    unsetenv("QUILLMAR_FORGE_MAVEN_BASE");
    unsetenv("QUILLMAR_MOJANG_META_BASE");
    EXPECT_EQ(endpoints.forge_maven, "https://127.0.0.1:4443/forge/maven") << "no trailing slash";
    EXPECT_EQ(endpoints.mojang_meta, "https://127.0.0.1:4443/mojang/meta");
    // These two addresses aren't overridden here, so they show that one override leaves the others
    // usable.
    EXPECT_TRUE(endpoints.mojang_resources.starts_with("https://")) << endpoints.mojang_resources;
    EXPECT_FALSE(endpoints.mojang_libraries.ends_with("/")) << endpoints.mojang_libraries;
}

}  // namespace
}  // namespace quillmar::gamelib
