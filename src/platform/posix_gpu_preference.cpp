#include "platform/gpu_preference.h"

namespace quillmar::platform {

// Offload drivers here are chosen through the game's environment, not a system setting.
bool apply_gpu_preference(const std::filesystem::path&, GpuPreference) {
    return true;
}

}  // namespace quillmar::platform
