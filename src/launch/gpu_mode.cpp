#include "launch/gpu_mode.h"

#include <system_error>

#include "settings/settings_schema.h"

namespace quillmar {

platform::GpuPreference gpu_preference_of(std::string_view mode_text) {
    if (mode_text == GPU_MODES[1])
        return platform::GpuPreference::power_saving;
    if (mode_text == GPU_MODES[2])
        return platform::GpuPreference::high_performance;
    return platform::GpuPreference::system;
}

bool nvidia_driver_loaded(const std::filesystem::path& system_root) {
    std::error_code error;
    return std::filesystem::exists(system_root / "proc/driver/nvidia/version", error) ||
           std::filesystem::exists(system_root / "sys/module/nvidia", error);
}

std::vector<std::pair<std::string, std::string>> gpu_offload_environment(
    platform::GpuPreference preference, const std::filesystem::path& system_root) {
    if (preference != platform::GpuPreference::high_performance)
        return {};
    if (!nvidia_driver_loaded(system_root))
        return {{"DRI_PRIME", "1"}};
    return {
        {"__NV_PRIME_RENDER_OFFLOAD", "1"},
        {"__GLX_VENDOR_LIBRARY_NAME", "nvidia"},
        {"__VK_LAYER_NV_optimus", "NVIDIA_only"},
    };
}

}  // namespace quillmar
