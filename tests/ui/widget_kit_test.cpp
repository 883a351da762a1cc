/*
 * Checks the four colours a button gets from its options: background and text at rest, and the
 * same pair while active. Each row of the table sets a few options and spells out the colours
 * expected.
 */
#include <gtest/gtest.h>

#include "ui/widget_kit.h"

namespace quillmar {
namespace {

TEST(ButtonColors, VariantsAndOverrides) {
    struct Case {
        ui::ButtonOptions options;
        ui::ButtonColors expected;
    };
    // With both variants set amber wins: the fourth row expects the same colours as the third.
    const Case cases[] = {
        {{}, {"#101c26", "#f2f7f5", "#1f3340", "#f2f7f5"}},
        {{.primary = true}, {"#3fd98f", "#04140c", "#9af0c8", "#04140c"}},
        {{.amber = true}, {"#f2b45c", "#04140c", "#ffd08a", "#04140c"}},
        {{.primary = true, .amber = true}, {"#f2b45c", "#04140c", "#ffd08a", "#04140c"}},
        // A plain button's active text follows its own text colour.
        {{.foreground = theme::MUTED}, {"#101c26", "#7e96a1", "#1f3340", "#7e96a1"}},
        // Overrides replace the resting colours only.
        {{.primary = true, .background = theme::FIELD, .foreground = theme::TEXT},
         {"#0a141c", "#f2f7f5", "#9af0c8", "#04140c"}},
    };
    for (const auto& c : cases) {
        auto colors = ui::button_colors(c.options);
        // Comparing tuples of references checks all four fields at once without needing an
        // operator== on ButtonColors.
        EXPECT_EQ(std::tie(colors.background, colors.foreground, colors.active_background,
                           colors.active_foreground),
                  std::tie(c.expected.background, c.expected.foreground, c.expected.active_background,
                           c.expected.active_foreground));
    }
}

}  // namespace
}  // namespace quillmar
