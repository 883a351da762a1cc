#include <gtest/gtest.h>

#include "ui/tones.h"

namespace quillmar {
namespace {

// The colours are written out, not taken from the palette, so a changed palette entry shows here.
TEST(Tones, EveryToneHasItsStatusAndToastColours) {
    struct Case {
        Tone tone;
        std::string_view status;
        ui::ToastColors toast;
    };
    const Case cases[] = {
        {Tone::ok, "#9af0c8", {"#3fd98f", "#9af0c8", "#102820"}},
        {Tone::warn, "#f0b15f", {"#f0b15f", "#f0b15f", "#2a2214"}},
        {Tone::err, "#f17171", {"#f17171", "#f17171", "#2a1418"}},
        {Tone::muted, "#7e96a1", {"#1e3540", "#7e96a1", "#101c26"}},
        {Tone::info, "#7e96a1", {"#1e3540", "#7e96a1", "#101c26"}},
        // A value outside the enum reads as plain text.
        {static_cast<Tone>(99), "#7e96a1", {"#1e3540", "#7e96a1", "#101c26"}},
    };
    for (const auto& c : cases) {
        const int tone = static_cast<int>(c.tone);
        EXPECT_EQ(ui::status_color(c.tone), c.status) << tone;
        const auto toast = ui::toast_colors(c.tone);
        EXPECT_EQ(std::tie(toast.border, toast.text, toast.background),
                  std::tie(c.toast.border, c.toast.text, c.toast.background))
            << tone;
    }
}

}  // namespace
}  // namespace quillmar
