/*
 * Arithmetic for a toast's resting place, its slide steps and its hold time, with no state.
 */
#include "app/toast_motion.h"

#include <algorithm>

namespace quillmar::toast_motion {

// A 300x60 card in a 1000x700 window rests at x 678, y 618 and starts at y 712, below the bottom
// edge.
Placement place(QSize natural, QSize window) {
    const int w = std::max(1, window.width());
    const int h = std::max(1, window.height());
    const int card_width = std::clamp(natural.width(), MIN_WIDTH, MAX_WIDTH);
    const int card_height = std::max(MIN_PLACING_HEIGHT, natural.height());
    return {card_width, std::max(MARGIN, w - card_width - MARGIN), std::max(MARGIN, h - card_height - MARGIN),
            h + 12};
}

int slide_in_y(int start_y, int target_y, int step) {
    // Counting from step + 1 makes step 7 reach t = 1; step 3 has t = 0.5 and has covered 75% of
    // the way.
    const double t = static_cast<double>(step + 1) / IN_STEPS;
    const double ease = 1.0 - (1.0 - t) * (1.0 - t);
    return static_cast<int>(start_y + (target_y - start_y) * ease);
}

int slide_out_y(int from_y, int end_y, int step) {
    const double t = static_cast<double>(step + 1) / OUT_STEPS;
    return static_cast<int>(from_y + (end_y - from_y) * t * t);
}

int hold_ms(Tone tone, int given_ms) {
    // Zero is a valid given time; only a negative one selects the default.
    if (given_ms >= 0)
        return given_ms;
    return tone == Tone::err ? 4200 : 3000;
}

}  // namespace quillmar::toast_motion
