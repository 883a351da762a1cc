#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_schema.h"

namespace quillmar {

// Total memory in MiB as the policy sees it; nothing means "unavailable".
using TotalRamMb = std::optional<std::int64_t>;

// The machine's total physical memory in MiB (at least 1), read at each call.
TotalRamMb system_ram_mb();

// Each takes the total explicitly; the overloads without it ask the machine at that moment.
std::int64_t recommend_ram_mb(TotalRamMb total_mb);
std::int64_t recommend_ram_mb();
std::int64_t ram_ceiling_mb(TotalRamMb total_mb);
std::int64_t ram_ceiling_mb();
std::string ram_profile_hint(TotalRamMb total_mb);
std::string ram_profile_hint();

// The heap size for a launch from the settings (ram_auto, ram_mb).
std::int64_t resolve_launch_ram_mb(const GameSettings& settings, TotalRamMb total_mb);
std::int64_t resolve_launch_ram_mb(const GameSettings& settings);

std::vector<std::string> build_jvm_arguments(std::int64_t heap_mb);

}  // namespace quillmar
