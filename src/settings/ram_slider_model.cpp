#include "settings/ram_slider_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/byte_text.h"
#include "core/text.h"
#include "settings/settings_schema.h"

namespace quillmar {

namespace {

constexpr double RAM_SPAN_MB = RAM_SLIDER_MAX_MB - RAM_SLIDER_MIN_MB;

std::optional<double> read_number(std::string_view typed) {
    const std::string trimmed = trim(typed);
    std::string_view text = trimmed;
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

}  // namespace

int ram_slider_drawing_width(int widget_width) {
    return std::max(widget_width, RAM_SLIDER_MIN_WIDTH);
}

std::int64_t ram_slider_value(const SettingsValues& values, const RamFacts& facts) {
    if (values.ram_auto)
        return facts.recommended_mb;
    const auto number = read_number(values.ram_mb);
    if (!number)
        return RAM_SLIDER_FALLBACK_MB;
    return static_cast<std::int64_t>(
        std::clamp(std::trunc(*number), double(RAM_SLIDER_MIN_MB), double(RAM_SLIDER_MAX_MB)));
}

double ram_knob_x(std::int64_t value_mb, int widget_width) {
    const int width = ram_slider_drawing_width(widget_width);
    const double ratio = double(value_mb - RAM_SLIDER_MIN_MB) / RAM_SPAN_MB;
    return RAM_SLIDER_INSET + (width - 2 * RAM_SLIDER_INSET) * ratio;
}

std::int64_t ram_at_x(double x, int widget_width) {
    const int usable = std::max(ram_slider_drawing_width(widget_width) - 2 * RAM_SLIDER_INSET, 1);
    const double ratio = std::clamp((x - RAM_SLIDER_INSET) / usable, 0.0, 1.0);
    const double raw = RAM_SLIDER_MIN_MB + ratio * RAM_SPAN_MB;
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    const auto stepped = static_cast<std::int64_t>(std::nearbyint(raw / RAM_STEP_MB)) * RAM_STEP_MB;
    return std::clamp(stepped, RAM_SLIDER_MIN_MB, RAM_SLIDER_MAX_MB);
}

std::string ram_figure(std::int64_t value_mb, bool automatic) {
    std::string figure =
        std::to_string(value_mb) + " МБ  ·  " +
        byte_figure(static_cast<std::uint64_t>(std::max<std::int64_t>(value_mb, 0)) * MIB, GIB, 1) + " ГБ";
    if (automatic)
        figure += " авто";
    return figure;
}

void ram_from_x(SettingsValues& values, double x, int widget_width) {
    if (values.ram_auto)
        return;
    values.ram_mb = std::to_string(ram_at_x(x, widget_width));
}

void toggle_auto_ram(SettingsValues& values, const RamFacts& facts) {
    if (values.ram_auto)
        values.ram_mb = std::to_string(facts.recommended_mb);
}

void apply_ram_profile(SettingsValues& values, std::int64_t profile_mb, const RamFacts& facts) {
    values.ram_auto = false;
    values.ram_mb = std::to_string(std::min(std::max(profile_mb, RAM_SLIDER_MIN_MB), facts.ceiling_mb));
}

}  // namespace quillmar
