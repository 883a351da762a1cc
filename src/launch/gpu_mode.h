#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gpu_preference.h"

namespace quillmar {

// The GPU drop-down's text as a choice; an unknown text leaves it to the system.
platform::GpuPreference gpu_preference_of(std::string_view mode_text);

// Linux: for the discrete card, the variables render-offload drivers read (Mesa's and the
// proprietary driver's); nothing otherwise, which leaves the default card.
std::vector<std::pair<std::string, std::string>> gpu_offload_environment(platform::GpuPreference preference);

}  // namespace quillmar
