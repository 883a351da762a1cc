#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_rules.h"

namespace quillmar {

// The Java heap in MiB: the range a stored value is clamped to, and the slider's range, step
// and profiles.
inline constexpr std::int64_t RAM_MIN_MB = 4096;
inline constexpr std::int64_t RAM_MAX_MB = 12288;
inline constexpr std::int64_t DEFAULT_RAM_MB = 6144;
inline constexpr std::int64_t RAM_SLIDER_MIN_MB = 4096;
inline constexpr std::int64_t RAM_SLIDER_MAX_MB = 12288;
inline constexpr std::int64_t RAM_STEP_MB = 512;
inline constexpr std::int64_t RAM_PROFILE_MIN_MB = 4096;
inline constexpr std::int64_t RAM_PROFILE_COMFORT_MB = 6144;
inline constexpr std::int64_t RAM_PROFILE_ULT_MB = 8192;

// One side of the game window in pixels: what a save accepts, and what a stored value that
// isn't a number becomes.
struct SizeRule {
    std::int64_t min;
    std::int64_t max;
    std::int64_t fallback;
};
inline constexpr SizeRule GAME_WINDOW_WIDTH{800, 7680, 1280};
inline constexpr SizeRule GAME_WINDOW_HEIGHT{600, 4320, 720};

inline constexpr std::array<std::string_view, 3> GPU_MODES = {
    "Использовать системные настройки",
    "Использовать встроенную видеокарту",
    "Использовать дискретную видеокарту",
};

// The settings record as the state file holds it, and the nine settings with their defaults in
// their fixed order.
using LauncherSettings = Json;
const LauncherSettings& default_settings();

struct WindowSize {
    std::int64_t width;
    std::int64_t height;
};

// The repairs of stored values, as loading applies them: each takes what the file held and gives
// what the setting holds.
std::int64_t repaired_ram_mb(const Json& stored);
std::int64_t repaired_size(const Json& stored, const SizeRule& rule);
// Exactly one of GPU_MODES, else the first.
std::string repaired_gpu_preference(const Json& stored);

// The migrations of the legacy members: whole GiB, and "W x H" text.
std::optional<std::int64_t> ram_mb_from_gb(const Json& ram_gb);
std::optional<WindowSize> window_size_from_resolution(const Json& resolution);

}  // namespace quillmar
