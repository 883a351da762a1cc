#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillmar::platform {

enum class GpuPreference { system, power_saving, high_performance };

// Windows: the per-application entry of the system's graphics settings (the user's DirectX GPU
// preference, keyed by the program's full path) set to the given choice. The entry the player
// had before the launcher first wrote it is remembered; `system` puts that back (or removes the
// entry when there was none), but only when the entry is still the launcher's, so a change the
// player made in the system's settings since is never touched. Elsewhere it does nothing.
// Returns false when the registry refused.
bool apply_gpu_preference(const std::filesystem::path& program, GpuPreference preference);

// The values apply_gpu_preference works on, by program (its full path as UTF-8 text). The
// registry on Windows; a map in tests.
class GpuPreferenceStore {
  public:
    enum class Slot {
        system,    // what the system's graphics settings read
        written,   // what the launcher last wrote there
        previous,  // what the player had there before the launcher took the entry over
    };

    virtual ~GpuPreferenceStore() = default;
    virtual std::optional<std::string> read(Slot slot, const std::string& program) = 0;
    virtual bool write(Slot slot, const std::string& program, const std::string& value) = 0;
    // True also when there was nothing to remove.
    virtual bool remove(Slot slot, const std::string& program) = 0;
};

// apply_gpu_preference's rule on any store.
bool apply_gpu_preference(GpuPreferenceStore& store, const std::string& program, GpuPreference preference);

}  // namespace quillmar::platform
