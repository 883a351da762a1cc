#pragma once

#include <filesystem>

namespace quillmar::platform {

enum class GpuPreference { system, power_saving, high_performance };

// Windows: the per-application entry of the system's graphics settings (the user's DirectX GPU
// preference, keyed by the program's full path) set to the given choice. `system` removes the
// entry only when the launcher wrote it and nobody has changed it since; an entry the player
// made in the system's settings is never touched. Elsewhere it does nothing. Returns false when
// the registry refused.
bool apply_gpu_preference(const std::filesystem::path& program, GpuPreference preference);

}  // namespace quillmar::platform
