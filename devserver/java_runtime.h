#pragma once

#include <filesystem>
#include <string>

#include "core/json_rules.h"

namespace quillmar::devserver {

enum class JavaLayout {
    top_folder,  // everything inside one folder, as the vendor ships it
    flat,        // bin/, lib/ and files at the top
};

inline constexpr const char* JAVA_ASSETS_PATH = "/v3/assets/latest/17/hotspot";

// The name the runtime is served under, below "/java/".
std::string java_archive_name(const std::string& os, JavaLayout layout);

// A JRE 17 archive for `os` ("linux": tar.gz whose bin/java hands over to this machine's own
// Java 17; "windows": a ZIP with javaw.exe and java.exe, the program QUILLMAR_STAND_IN_WINDOWS_JAVA
// names or else text that can't run). Made once per
// process, so its digest stays the same for the stand-in and the tests.
const std::string& java_runtime_archive(const std::string& os, JavaLayout layout);

// The latest-assets reply for one system, in the vendor's shape.
Json java_assets_reply(const std::string& base_url, const std::string& os, const std::string& arch,
                       JavaLayout layout = JavaLayout::top_folder);

// This machine's Java 17 launcher, resolved; empty when there is none.
std::filesystem::path host_java_17();

}  // namespace quillmar::devserver
