#pragma once

#include <string_view>

#include "core/tone.h"

namespace quillmar::ui {

// The status line's text colour.
std::string_view status_color(Tone tone);

struct ToastColors {
    std::string_view border, text, background;
};

ToastColors toast_colors(Tone tone);

}  // namespace quillmar::ui
