#include <algorithm>
#include <cmath>

#include "art.h"
#include "scenes.h"

namespace quillmar::assetgen {

namespace {

using namespace palette;

const QColor DIRT{0x5a, 0x3c, 0x26};
const QColor STONE{0x3a, 0x4c, 0x57};
const QColor WOOD{0x4f, 0x36, 0x24};
const QColor LEAVES{0x22, 0x9a, 0x63};
const QColor SKY_LOW{0x10, 0x2a, 0x34};

// Starlight from above: tops bright, fronts dim, right sides in shadow.
Strata island_strata() {
    Strata s;
    s.surface = {shade(DIRT, 0.75), mix(GREEN, GREEN_LIGHT, 0.15), shade(DIRT, 0.5), shade(GREEN, 0.78)};
    s.under = {shade(DIRT, 0.7), shade(DIRT, 0.95), shade(DIRT, 0.45)};
    s.core = {shade(STONE, 0.8), STONE, shade(STONE, 0.55)};
    s.under_depth = 2;
    return s;
}

struct Island {
    double x, y;   // top-left of the top surface, as shares of the picture
    int width;     // columns
    int depth;     // rows below the surface at the middle
    double block;  // block edge as a share of the height
    double haze;
    int trees;
    bool waterfall;
};

// Columns of one island: a slightly uneven top, a body that tapers to a point underneath.
std::vector<Column> island_columns(const Island& island, Rng& rng) {
    std::vector<Column> cols(island.width);
    int top = 0;
    for (int i = 0; i < island.width; ++i) {
        const double across = std::abs(2.0 * i / std::max(1, island.width - 1) - 1.0);
        if (rng.chance(0.3))
            top = std::clamp(top + rng.range(-1, 1), -1, 1);
        const int depth =
            static_cast<int>(std::lround((1 - std::pow(across, 1.4)) * island.depth)) + rng.range(0, 1);
        cols[i] = {top, top - std::max(1, depth)};
    }
    return cols;
}

void waterfall(QPainter& p, double x, double top, double width, double length) {
    QLinearGradient fall(0, top, 0, top + length);
    fall.setColorAt(0, with_alpha(mix(GREEN_LIGHT, TEXT, 0.4), 210));
    fall.setColorAt(1, with_alpha(GREEN_LIGHT, 0));
    p.fillRect(QRectF(x, top, width, length), fall);
    // Streaks of lighter water, a block's eighth wide.
    for (int k = 1; k < 8; k += 3)
        p.fillRect(QRectF(x + k * width / 8, top, width / 8, length * 0.8), with_alpha(TEXT, 40));
    glow(p, {x + width / 2, top + length}, width * 2.5, GREEN_LIGHT, 0.18);
}

void draw_island(QPainter& p, const Island& island, int w, int h, const QColor& haze, Rng& rng) {
    Blocks b;
    b.size = std::max(3, static_cast<int>(std::lround(island.block * h)));
    b.depth = std::max(1, b.size / 3);
    b.haze = haze;
    b.haze_amount = island.haze;
    b.grid = b.size >= 10;
    const std::vector<Column> cols = island_columns(island, rng);
    const int x0 = static_cast<int>(island.x * w);
    const int base_y = static_cast<int>(island.y * h);
    const double width_px = double(island.width) * b.size;
    // Green light spilling from under the island, the glow that keeps it aloft.
    glow(p, {x0 + width_px / 2, base_y + island.depth * 0.55 * b.size}, width_px * 0.55,
         mix(GREEN, haze, island.haze), 0.22 * (1 - island.haze));
    columns(p, x0, base_y, cols, island_strata(), b, rng);
    // Glowing crystal blocks at the lowest point.
    const auto lowest = std::min_element(
        cols.begin(), cols.end(), [](const Column& a, const Column& c) { return a.bottom < c.bottom; });
    const int tip = int(lowest - cols.begin());
    const Material crystal{mix(GREEN, GREEN_LIGHT, 0.5), GREEN_LIGHT, GREEN};
    Blocks small = b;
    small.size = std::max(2, b.size / 2);
    small.depth = std::max(1, small.size / 3);
    block(p, x0 + tip * b.size + b.size / 4.0, base_y - lowest->bottom * b.size, crystal, small, rng);

    const Material wood{shade(WOOD, 0.8), WOOD, shade(WOOD, 0.55)};
    const Material leaves{shade(LEAVES, 0.8), mix(LEAVES, GREEN_LIGHT, 0.3), shade(LEAVES, 0.55)};
    for (int t = 0; t < island.trees; ++t) {
        // Spread evenly so that no two crowns touch.
        const int i =
            std::clamp(int((t + 0.5) * island.width / island.trees) - rng.range(0, 1), 1, island.width - 2);
        tree(p, x0 + i * b.size, base_y - (cols[i].top + 1) * double(b.size), rng.range(2, 3), wood, leaves,
             b, rng);
    }
    if (island.waterfall) {
        const int i = island.width - 2;
        waterfall(p, x0 + (i + 1) * double(b.size) + b.depth * 0.3, base_y - cols[i].top * double(b.size),
                  b.size * 0.7, b.size * (island.depth + 6));
    }
}

}  // namespace

QImage sky_islands(int w, int h, std::uint64_t seed) {
    QImage image(w, h, QImage::Format_RGB32);
    fill_vertical_gradient(image, {{0.0, BG}, {0.45, QColor(0x09, 0x17, 0x21)}, {1.0, SKY_LOW}});
    Rng rng(seed);
    {
        QPainter p(&image);
        // A band of faint light across the sky, brighter toward its middle.
        for (int i = 0; i < 14; ++i) {
            const double t = i / 13.0;
            const QPointF at((0.05 + 0.9 * t) * w, (0.72 - 0.55 * t) * h + rng.uniform(-0.05, 0.05) * h);
            glow(p, at, rng.uniform(0.16, 0.28) * std::max(w, h), i % 3 == 0 ? NAV_ACTIVE : ACCENT_DEEP,
                 0.45);
        }
        glow(p, {0.82 * w, 0.2 * h}, 0.35 * h, mix(AMBER, BG, 0.4), 0.18);
    }
    stars(image, rng, w * h / 900, h, GREEN_LIGHT);

    QPainter p(&image);
    const bool wide = double(w) / h > 2.0;
    // The hero keeps its middle clear for the gate's card; the card art keeps its lower left
    // clear for the server's name.
    const std::vector<Island> islands =
        wide ? std::vector<Island>{
                   {0.08, 0.2, 8, 3, 0.03, 0.65, 1, false},    {0.42, 0.14, 6, 3, 0.025, 0.7, 0, false},
                   {0.9, 0.22, 5, 2, 0.028, 0.6, 0, false},    {0.3, 0.38, 8, 4, 0.045, 0.35, 1, false},
                   {0.55, 0.56, 14, 6, 0.075, 0.0, 2, true},
               }
             : std::vector<Island>{
                   {0.4, 0.16, 8, 3, 0.014, 0.72, 1, false},  {0.86, 0.1, 6, 3, 0.013, 0.72, 0, false},
                   {0.52, 0.84, 7, 3, 0.016, 0.65, 1, false}, {0.78, 0.72, 9, 4, 0.024, 0.4, 1, false},
                   {0.64, 0.3, 12, 6, 0.034, 0.15, 2, true},  {0.04, 0.5, 13, 9, 0.042, 0.0, 2, true},
               };
    for (const Island& island : islands)
        draw_island(p, island, w, h, mix(SKY_LOW, NAV_ACTIVE, 0.5), rng);
    return image;
}

}  // namespace quillmar::assetgen
