#pragma once

#include <cstdint>
#include <string>

#include "settings/settings_values.h"

namespace quillmar {

// The slider's geometry in its own pixels: the drawing is never narrower than the minimum,
// and the track runs between the insets at mid-height.
inline constexpr int RAM_SLIDER_HEIGHT = 28;
inline constexpr int RAM_SLIDER_MIN_WIDTH = 420;
inline constexpr int RAM_SLIDER_INSET = 10;
inline constexpr int RAM_SLIDER_TRACK_Y = 14;
inline constexpr std::int64_t RAM_SLIDER_FALLBACK_MB = 6144;

// The machine's memory figures the slider needs, asked once per opening of the screen.
struct RamFacts {
    std::int64_t recommended_mb = 0;
    std::int64_t ceiling_mb = 0;
};

int ram_slider_drawing_width(int widget_width);

// The heap size the slider shows: the recommendation while automatic, else ram_mb (its
// fraction dropped) clamped to the slider's range, or the fallback when it is not a number.
std::int64_t ram_slider_value(const SettingsValues& values, const RamFacts& facts);

// The knob's x for a value, and the value a pointer at x picks: 512 MiB steps, a half step
// going to the even neighbour, clamped to the range.
double ram_knob_x(std::int64_t value_mb, int widget_width);
std::int64_t ram_at_x(double x, int widget_width);

// "6144 МБ  ·  6.0 ГБ", with " авто" while automatic.
std::string ram_figure(std::int64_t value_mb, bool automatic);

// The pointer on the slider: ignored while automatic (the slider is locked).
void ram_from_x(SettingsValues& values, double x, int widget_width);
// "Авто-RAM" applied: on, ram_mb becomes the recommendation; off, it stays as it is.
void toggle_auto_ram(SettingsValues& values, const RamFacts& facts);
// A profile button: the profile raised to the slider's minimum and lowered to the ceiling,
// automatic mode off.
void apply_ram_profile(SettingsValues& values, std::int64_t profile_mb, const RamFacts& facts);

}  // namespace quillmar
