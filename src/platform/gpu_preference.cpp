#include "platform/gpu_preference.h"

namespace quillmar::platform {

namespace {

using Slot = GpuPreferenceStore::Slot;

bool restore_previous(GpuPreferenceStore& store, const std::string& program) {
    const auto previous = store.read(Slot::previous, program);
    return previous ? store.write(Slot::system, program, *previous) : store.remove(Slot::system, program);
}

}  // namespace

bool apply_gpu_preference(GpuPreferenceStore& store, const std::string& program, GpuPreference preference) {
    const auto written = store.read(Slot::written, program);
    const auto current = store.read(Slot::system, program);
    if (preference == GpuPreference::system) {
        if (!written)
            return true;
        // Changed since the launcher wrote it: the player's choice now, left as it is. What
        // couldn't be put back stays remembered for the next try.
        if (current == written && !restore_previous(store, program))
            return false;
        return store.remove(Slot::previous, program) && store.remove(Slot::written, program);
    }
    // The entry becomes the launcher's: what stands there now is the player's (there was nothing
    // of the launcher's, or the player has changed it since) and is kept to be put back.
    if (!written || current != written) {
        const bool remembered =
            current ? store.write(Slot::previous, program, *current) : store.remove(Slot::previous, program);
        if (!remembered)
            return false;  // never overwrite what couldn't be kept
    }
    const std::string value =
        preference == GpuPreference::power_saving ? "GpuPreference=1;" : "GpuPreference=2;";
    // Noted as the launcher's before it is written: an interrupted write then reads as the
    // player's entry, which is left alone, never as the launcher's own.
    return store.write(Slot::written, program, value) && store.write(Slot::system, program, value);
}

}  // namespace quillmar::platform
