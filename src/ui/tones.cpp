#include "ui/tones.h"

#include "ui/theme.h"

namespace quillmar::ui {

// muted and info read as plain text; so does a value outside the enum, which a cast can make.

std::string_view status_color(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return theme::GREEN_LIGHT;
        case Tone::warn:
            return theme::GOLD;
        case Tone::err:
            return theme::RED;
        case Tone::muted:
        case Tone::info:
            break;
    }
    return theme::MUTED;
}

ToastColors toast_colors(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return {theme::GREEN, theme::GREEN_LIGHT, theme::GREEN_TINT};
        case Tone::warn:
            return {theme::GOLD, theme::GOLD, theme::GOLD_TINT};
        case Tone::err:
            return {theme::RED, theme::RED, theme::RED_TINT};
        case Tone::muted:
        case Tone::info:
            break;
    }
    return {theme::LINE, theme::MUTED, theme::PANEL};
}

}  // namespace quillmar::ui
