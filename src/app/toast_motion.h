#pragma once

#include <QPoint>
#include <QSize>

#include "core/tone.h"

namespace quillmar::toast_motion {

inline constexpr int MARGIN = 22;
inline constexpr int MIN_WIDTH = 220;
inline constexpr int MAX_WIDTH = 400;
inline constexpr int MIN_PLACING_HEIGHT = 44;
inline constexpr int IN_STEPS = 8;
inline constexpr int IN_STEP_MS = 22;
inline constexpr int OUT_STEPS = 7;
inline constexpr int OUT_STEP_MS = 20;

struct Placement {
    int width;
    int target_x;
    int target_y;
    int start_y;
};

// Where a card of natural size `natural` rests in a window of `window`, and where it starts.
Placement place(QSize natural, QSize window);

// The y of slide-in step i (0-based): ease-out, landing exactly on the target.
int slide_in_y(int start_y, int target_y, int step);
// The y of slide-out step i: ease-in towards the bottom edge.
int slide_out_y(int from_y, int end_y, int step);

// Hold time in ms: the given one, else longer for an error, which takes more reading.
int hold_ms(Tone tone, int given_ms);

}  // namespace quillmar::toast_motion
