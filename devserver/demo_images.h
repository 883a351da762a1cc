#pragma once

#include <cstdint>
#include <string>

namespace quillmar::devserver {

// Small PNG pictures drawn from a seed, the same bytes for the same arguments.
std::string avatar_png(std::uint32_t seed, int width, int height);
std::string banner_png(std::uint32_t seed, int width, int height);

}  // namespace quillmar::devserver
