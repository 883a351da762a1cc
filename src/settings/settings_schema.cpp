#include "settings/settings_schema.h"

#include <limits>
#include <tuple>

namespace quillmar {

namespace {

std::int64_t saturating_times_1024(std::int64_t value) {
    constexpr auto limit = std::numeric_limits<std::int64_t>::max() / 1024;
    return clamp_number(value, -limit, limit) * 1024;
}

}  // namespace

bool same_settings(const GameSettings& a, const GameSettings& b) {
    auto values = [](const GameSettings& s) {
        return std::tie(s.ram_mb, s.ram_auto, s.width, s.height, s.fullscreen, s.auto_connect, s.auto_update,
                        s.hide_on_play, s.gpu_preference);
    };
    return values(a) == values(b);
}

std::int64_t repaired_ram_mb(const Json& stored) {
    auto number = whole_number(stored);
    return number ? clamp_number(*number, RAM_MIN_MB, RAM_MAX_MB) : DEFAULT_RAM_MB;
}

std::int64_t repaired_size(const Json& stored, const SizeRule& rule) {
    auto number = whole_number(stored);
    return number ? clamp_number(*number, rule.min, rule.max) : rule.fallback;
}

std::string repaired_gpu_preference(const Json& stored) {
    if (stored.is_string())
        for (auto mode : GPU_MODES)
            if (stored.get_ref<const std::string&>() == mode)
                return std::string(mode);
    return std::string(GPU_MODES[0]);
}

std::optional<std::int64_t> ram_mb_from_gb(const Json& ram_gb) {
    auto gb = whole_number(ram_gb);
    if (!gb)
        return std::nullopt;
    return saturating_times_1024(*gb);
}

std::optional<WindowSize> window_size_from_resolution(const Json& resolution) {
    if (!resolution.is_string())
        return std::nullopt;
    const std::string_view text = resolution.get_ref<const std::string&>();
    const auto separator = text.find(" x ");
    if (separator == std::string_view::npos || text.find(" x ", separator + 3) != std::string_view::npos)
        return std::nullopt;
    auto width = parse_whole_number(text.substr(0, separator));
    auto height = parse_whole_number(text.substr(separator + 3));
    if (!width || !height)
        return std::nullopt;
    return WindowSize{*width, *height};
}

}  // namespace quillmar
