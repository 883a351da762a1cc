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

struct WindowSize {
    std::int64_t width;
    std::int64_t height;
};

// The nine settings a player chooses; a new player's values are the defaults. `as_read` is the
// settings record as the state file held it (member order, members the launcher doesn't know,
// the legacy ram_gb and resolution, the form of each value): a record made afresh holds nothing
// there and is written as exactly the nine, in their fixed order.
struct GameSettings {
    std::int64_t ram_mb = DEFAULT_RAM_MB;
    bool ram_auto = true;
    std::int64_t width = GAME_WINDOW_WIDTH.fallback;
    std::int64_t height = GAME_WINDOW_HEIGHT.fallback;
    bool fullscreen = false;
    bool auto_connect = true;
    bool auto_update = true;
    bool hide_on_play = true;
    std::string gpu_preference = std::string(GPU_MODES[0]);

    Json as_read = Json::object();
};

// The nine values alike, wherever each record came from.
bool same_settings(const GameSettings& a, const GameSettings& b);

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
