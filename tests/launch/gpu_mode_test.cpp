#include "launch/gpu_mode.h"

#include <gtest/gtest.h>

#include "account/launcher_state.h"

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

}  // namespace
}  // namespace quillmar
