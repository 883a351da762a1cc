#pragma once

#include <string>

namespace quillmar {

// A setting of the build: the environment variable of the same name when it is set and
// non-empty, otherwise the value CMake compiled in. Unknown names give "".
std::string build_setting(const std::string& name);

}  // namespace quillmar
