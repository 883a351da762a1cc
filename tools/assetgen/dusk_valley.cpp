#include <algorithm>
#include <cmath>

#include "art.h"
#include "scenes.h"

namespace quillmar::assetgen {

namespace {

using namespace palette;

const QColor DIRT{0x5a, 0x3c, 0x26};
const QColor STONE{0x35, 0x45, 0x4e};
const QColor WOOD{0x4a, 0x33, 0x22};
const QColor LEAVES{0x1c, 0x8a, 0x5a};

// The hills stand between the viewer and the sun: fronts in shadow, tops lit by the sky.
Strata dusk_strata(double light) {
    const QColor lit_grass = mix(GREEN, AMBER, 0.28);
    Strata s;
    s.surface = {shade(DIRT, 0.55 * light), shade(lit_grass, light), shade(DIRT, 0.38 * light),
                 shade(mix(GREEN, ACCENT_DEEP, 0.4), light)};
    s.under = {shade(DIRT, 0.5 * light), shade(DIRT, 0.8 * light), shade(DIRT, 0.34 * light)};
    s.core = {shade(STONE, 0.5 * light), shade(STONE, 0.8 * light), shade(STONE, 0.38 * light)};
    s.under_depth = 3;
    return s;
}

double smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

struct Layer {
    double block;  // block edge as a share of the picture's height
    double base;   // ground line as a share of the height
    int lo, hi;    // column heights in blocks; below 0 the column is under water
    double roughness;
    double haze;
    double light;
    double trees;
    std::function<double(double)> shape;  // by x as a share of the width
};

// Pixel clouds: three stacked rows of blocks, the lowest one lit from below near the sun.
void clouds(QPainter& p, Rng& rng, int w, int h, QPointF sun, const QColor& glow_colour) {
    const double unit = 0.013 * h;
    for (int i = 0; i < 7; ++i) {
        const double cx = rng.uniform(-0.1, 0.95) * w;
        const double cy = rng.uniform(0.1, 0.44) * h;
        const int length = rng.range(12, 28);
        const double near_sun = std::exp(-std::pow((cx + length * unit - sun.x()) / (0.4 * w), 2)) *
                                std::min(1.0, cy / sun.y() + 0.2);
        const QColor body =
            mix(QColor(0x13, 0x22, 0x2d), mix(glow_colour, LINE, 0.45), 0.15 + 0.55 * near_sun);
        const QColor rim = mix(body, AMBER_HOVER, 0.15 + 0.65 * near_sun);
        const int widths[3] = {length * rng.range(4, 6) / 10, length, length * rng.range(6, 8) / 10};
        const int shifts[3] = {rng.range(2, 5), 0, rng.range(1, 4)};
        for (int row = 0; row < 3; ++row) {
            const QRectF bar(cx + shifts[row] * unit, cy + (row - 1) * unit, widths[row] * unit, unit);
            p.fillRect(bar, with_alpha(body, 120 + 25 * row));
            if (row == 2)
                p.fillRect(QRectF(bar.left(), bar.bottom() - unit * 0.4, bar.width(), unit * 0.4),
                           with_alpha(rim, 190));
        }
    }
}

// Calm water with the sun's reflection broken into blocky streaks.
void lake(QPainter& p, Rng& rng, int w, int h, double top, double sun_x, const QColor& horizon) {
    QLinearGradient water(0, top, 0, h);
    water.setColorAt(0, mix(horizon, LINE, 0.45));
    water.setColorAt(0.35, mix(LINE, BG, 0.4));
    water.setColorAt(1, BG);
    p.fillRect(QRectF(0, top, w, h - top), water);
    const double row = std::max(2.0, 0.006 * h);
    for (int i = 0; top + i * row * 1.6 < h; ++i) {
        const double y = top + i * row * 1.6;
        const double depth = (y - top) / (h - top);
        const double half = (0.045 + 0.03 * rng.uniform()) * w * (1 - 0.7 * depth);
        const double shift = rng.uniform(-0.3, 0.3) * half;
        p.fillRect(QRectF(sun_x - half + shift, y, 2 * half, row),
                   with_alpha(mix(AMBER_HOVER, AMBER, depth), int(170 * (1 - depth) + 20)));
        if (rng.chance(0.5)) {
            const double x = rng.uniform(0, 1) * w;
            p.fillRect(QRectF(x, y, rng.uniform(0.02, 0.06) * w, row * 0.6), with_alpha(horizon, 60));
        }
    }
}

void fireflies(QPainter& p, Rng& rng, int w, int h, int count) {
    for (int i = 0; i < count; ++i) {
        const QPointF at(rng.uniform(0.02, 0.98) * w, rng.uniform(0.68, 0.95) * h);
        const double size = std::max(2.0, 0.004 * h);
        glow(p, at, size * 6, GREEN, 0.35);
        p.fillRect(QRectF(at.x() - size / 2, at.y() - size / 2, size, size), GREEN_LIGHT);
    }
}

}  // namespace

QImage dusk_valley(int w, int h, std::uint64_t seed) {
    QImage image(w, h, QImage::Format_RGB32);
    const double horizon = 0.62 * h;
    const QPointF sun(0.68 * w, horizon - 0.06 * h);
    const QColor glow_colour = mix(AMBER, GOLD, 0.5);
    const QColor horizon_colour = mix(mix(LINE, AMBER, 0.6), AMBER_HOVER, 0.15);
    fill_vertical_gradient(image, {{0.0, BG},
                                   {0.2, QColor(0x09, 0x16, 0x20)},
                                   {0.4, QColor(0x14, 0x2a, 0x36)},
                                   {0.52, mix(LINE, AMBER, 0.28)},
                                   {0.62, horizon_colour},
                                   {1.0, mix(horizon_colour, AMBER_HOVER, 0.3)}});
    Rng rng(seed);
    stars(image, rng, w * h / 2400, int(0.48 * h), GREEN_LIGHT);

    QPainter p(&image);
    glow(p, sun, 0.8 * h, glow_colour, 0.55);
    glow(p, sun, 0.3 * h, AMBER_HOVER, 0.55);
    // A square sun, as the game draws it, its core lighter.
    const double size = 0.1 * h;
    p.fillRect(QRectF(sun.x() - size / 2, sun.y() - size / 2, size, size), mix(AMBER_HOVER, TEXT, 0.3));
    p.fillRect(QRectF(sun.x() - size * 0.3, sun.y() - size * 0.3, size * 0.6, size * 0.6),
               mix(AMBER_HOVER, TEXT, 0.7));
    clouds(p, rng, w, h, sun, glow_colour);

    const double valley = sun.x() / w;
    auto valley_shape = [valley](double floor, double width) {
        return [=](double x) { return floor + (1 - floor) * smoothstep(std::abs(x - valley) / width); };
    };
    const Layer layers[] = {
        {0.011, 0.665, 1, 13, 0.55, 0.72, 1.0, 0.0, [](double) { return 0.45; }},
        {0.017, 0.775, 1, 12, 0.4, 0.52, 0.95, 0.0, valley_shape(0.15, 0.3)},
        {0.027, 0.81, -3, 9, 0.3, 0.26, 0.85, 0.1, valley_shape(0.0, 0.32)},
        {0.045, 1.02, -6, 8, 0.22, 0.0, 0.8, 0.14,
         [](double x) { return x < 0.5 ? 1.0 - smoothstep(x / 0.5) : 0.8 * smoothstep((x - 0.8) / 0.2); }},
    };
    const double water_top = 0.765 * h;
    int index = 0;
    for (const Layer& layer : layers) {
        Blocks b;
        b.size = std::max(4, static_cast<int>(std::lround(layer.block * h)));
        b.depth = std::max(1, b.size / 3);
        b.haze = mix(horizon_colour, BG, 0.1 + 0.1 * index);
        b.haze_amount = layer.haze;
        b.grid = layer.haze < 0.6;
        const int count = w / b.size + 3;
        const int x0 = -b.size - static_cast<int>(rng.uniform() * b.size);
        const Noise1D noise(seed * 31 + index, 7.0 + 3 * index, 3);
        const std::vector<int> heights = ridge(noise, count, layer.lo, layer.hi, layer.roughness, [&](int i) {
            return layer.shape((x0 + (i + 0.5) * b.size) / w);
        });
        std::vector<Column> cols;
        for (int height : heights)
            cols.push_back({height, 0});
        const int base_y = static_cast<int>(layer.base * h);
        columns(p, x0, base_y, cols, dusk_strata(layer.light), b, rng);
        if (layer.trees > 0) {
            const Material wood{shade(WOOD, 0.6 * layer.light), shade(WOOD, layer.light),
                                shade(WOOD, 0.45 * layer.light)};
            const Material leaves{shade(LEAVES, 0.62 * layer.light),
                                  shade(mix(LEAVES, AMBER, 0.25), 1.15 * layer.light),
                                  shade(LEAVES, 0.45 * layer.light)};
            for (std::size_t i = 2; i + 2 < cols.size(); ++i)
                if (cols[i].top >= 1 && cols[i].top >= cols[i - 1].top && cols[i].top >= cols[i + 1].top &&
                    rng.chance(layer.trees * 2.2)) {
                    tree(p, x0 + double(i) * b.size, base_y - double(cols[i].top + 1) * b.size,
                         rng.range(2, 3), wood, leaves, b, rng);
                    i += 3;  // crowns are three blocks wide: keep them apart
                }
        }
        if (index == 1)
            lake(p, rng, w, h, water_top, sun.x(), horizon_colour);
        ++index;
    }
    fireflies(p, rng, w, h, 14);
    return image;
}

}  // namespace quillmar::assetgen
