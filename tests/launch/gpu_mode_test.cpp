/*
 * Checks two steps: the drop-down's text becomes a GPU preference, and a preference becomes the
 * environment variables for the launch. The second step takes a root folder, so each case builds
 * the marker files of one imagined machine in a temporary folder and the host's own graphics
 * driver has no say. The discrete card is what brings variables; the other two preferences give an
 * empty list on each machine.
 */
#include "launch/gpu_mode.h"

#include <gtest/gtest.h>

#include "account/launcher_state.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

using platform::GpuPreference;

TEST(GpuMode, TheDropDownTextsPickTheCardAndAnythingElseLeavesItToTheSystem) {
    const std::pair<std::string_view, GpuPreference> cases[] = {
        {GPU_MODES[0], GpuPreference::system},
        {GPU_MODES[1], GpuPreference::power_saving},
        {GPU_MODES[2], GpuPreference::high_performance},
        {"", GpuPreference::system},
        {"Использовать дискретную", GpuPreference::system},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(gpu_preference_of(text), expected) << text;
}

// NVIDIA's variables on a machine whose discrete card is AMD's or Intel's leave the game
// without a window: they go only where NVIDIA's own driver is loaded.
TEST(GpuMode, OffloadVariablesFollowTheLoadedDriver) {
    using Environment = std::vector<std::pair<std::string, std::string>>;
    const Environment mesa = {{"DRI_PRIME", "1"}};
    const Environment nvidia = {
        {"__NV_PRIME_RENDER_OFFLOAD", "1"},
        {"__GLX_VENDOR_LIBRARY_NAME", "nvidia"},
        {"__VK_LAYER_NV_optimus", "NVIDIA_only"},
    };
    struct Case {
        const char* machine;
        std::vector<const char*> files;
        std::vector<const char*> folders;
        Environment discrete;
    };
    // Either mark is enough for the NVIDIA set, the version file or the module folder. Nouveau
    // stays on the Mesa variable, and in the last row the NVIDIA module wins although the Intel
    // one is loaded beside it.
    const Case cases[] = {
        {"no driver information", {}, {}, mesa},
        {"AMD", {}, {"sys/module/amdgpu"}, mesa},
        {"Intel", {}, {"sys/module/i915"}, mesa},
        {"NVIDIA's card on the open driver", {}, {"sys/module/nouveau"}, mesa},
        {"NVIDIA's driver seen in /proc", {"proc/driver/nvidia/version"}, {}, nvidia},
        {"NVIDIA's driver seen as a module", {}, {"sys/module/nvidia", "sys/module/i915"}, nvidia},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        // A fresh root for each row keeps one machine's markers from being found while the next is
        // checked.
        test::TempDir root;
        for (const char* file : c.files)
            test::write_text(root / file, "NVRM version: 550\n");
        for (const char* folder : c.folders)
            std::filesystem::create_directories(root / folder);
        // The expected driver answer is derived from the expected variables, so a row cannot
        // contradict itself.
        EXPECT_EQ(nvidia_driver_loaded(root.path()), c.discrete == nvidia);
        EXPECT_EQ(gpu_offload_environment(GpuPreference::high_performance, root.path()), c.discrete);
        EXPECT_EQ(gpu_offload_environment(GpuPreference::power_saving, root.path()), Environment{});
        EXPECT_EQ(gpu_offload_environment(GpuPreference::system, root.path()), Environment{});
    }
}

}  // namespace
}  // namespace quillmar
