#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gpu_preference.h"

namespace quillmar {

// The GPU drop-down's text as a choice; an unknown text leaves it to the system.
platform::GpuPreference gpu_preference_of(std::string_view mode_text);

// Whether NVIDIA's own driver is loaded on the system whose root folder is `system_root`.
bool nvidia_driver_loaded(const std::filesystem::path& system_root = "/");

// Linux: for the discrete card, the variables of the driver that does the offload: NVIDIA's
// render offload where its driver is loaded (under `system_root`), Mesa's DRI_PRIME otherwise
// (NVIDIA's variables elsewhere leave the game without a window on an AMD or Intel card);
// nothing for the other choices, which leaves the default card.
std::vector<std::pair<std::string, std::string>> gpu_offload_environment(
    platform::GpuPreference preference, const std::filesystem::path& system_root = "/");

}  // namespace quillmar
