#include <algorithm>
#include <cmath>

#include "art.h"
#include "scenes.h"

namespace quillmar::assetgen {

namespace {

using namespace palette;

const QColor MOON{0xe4, 0xee, 0xea};
const QColor NIGHT_LOW{0x11, 0x27, 0x33};
const QColor SPRUCE{0x12, 0x3f, 0x33};
const QColor CANVAS{0xb9, 0x8a, 0x55};

// Moonlight from the upper left: pale cool tops, near-black fronts.
Strata night_strata(double light) {
    const QColor dark{0x0b, 0x17, 0x1f};
    Strata s;
    s.surface = {shade(mix(dark, ACCENT_DEEP, 0.6), light), shade(mix(GREEN, MUTED, 0.55), light),
                 shade(dark, 0.8 * light), shade(mix(ACCENT_DEEP, GREEN, 0.25), light)};
    s.under = {shade(mix(dark, QColor(0x2a, 0x22, 0x1c), 0.4), light), shade(MUTED, 0.6 * light),
               shade(dark, 0.75 * light)};
    s.core = {shade(dark, light), shade(LINE, light), shade(dark, 0.7 * light)};
    s.under_depth = 2;
    return s;
}

void moon(QPainter& p, QPointF centre, double size, Rng& rng) {
    glow(p, centre, size * 4.2, mix(GREEN_LIGHT, MUTED, 0.5), 0.3);
    glow(p, centre, size * 1.6, MOON, 0.35);
    const double cell = size / 8;
    const QRectF face(centre.x() - size / 2, centre.y() - size / 2, size, size);
    p.fillRect(face, MOON);
    // Craters: darker cells in a few clusters, as on the game's own moon.
    for (int k = 0; k < 7; ++k) {
        const int cx = rng.range(0, 6), cy = rng.range(0, 6);
        const QColor crater = shade(MOON, rng.uniform(0.8, 0.9));
        p.fillRect(QRectF(face.left() + cx * cell, face.top() + cy * cell, cell * rng.range(1, 2), cell),
                   crater);
    }
}

// Curtains of green light: thin vertical strips whose brightness drifts along a wavy line.
void aurora(QImage& image, std::uint64_t seed) {
    const int w = image.width(), h = image.height();
    const Noise1D wave(seed, 60, 3), strength(seed + 1, 18, 3);
    QPainter p(&image);
    const int strip = std::max(2, w / 320);
    for (int x = 0; x < w; x += strip) {
        const double baseline = (0.3 + 0.12 * (wave.at(x / double(strip)) - 0.5) * 2) * h;
        const double a = std::pow(std::clamp((strength.at(x / double(strip)) - 0.35) * 2.2, 0.0, 1.0), 1.5);
        if (a <= 0.01)
            continue;
        const double height = (0.12 + 0.1 * a) * h;
        QLinearGradient curtain(0, baseline - height, 0, baseline);
        curtain.setColorAt(0, with_alpha(GREEN, 0));
        curtain.setColorAt(0.7, with_alpha(GREEN, int(60 * a)));
        curtain.setColorAt(0.9, with_alpha(GREEN_LIGHT, int(85 * a)));
        curtain.setColorAt(1, with_alpha(GREEN_LIGHT, 0));
        p.fillRect(QRectF(x, baseline - height, strip, height), curtain);
    }
}

void spruce(QPainter& p, double x, double y, const Blocks& b, Rng& rng) {
    const Material needles{shade(SPRUCE, 0.8), mix(SPRUCE, MUTED, 0.35), shade(SPRUCE, 0.6)};
    const Material bark{QColor(0x22, 0x19, 0x13), QColor(0x3a, 0x2b, 0x20), QColor(0x18, 0x12, 0x0e)};
    const double s = b.size;
    block(p, x, y - s, bark, b, rng);
    const int tiers = rng.range(3, 4);
    for (int t = 0; t < tiers; ++t) {
        const int half = t < tiers - 2 ? 1 : 0;
        for (int c = -half; c <= half; ++c)
            block(p, x + c * s, y - (t + 2) * s, needles, b, rng);
    }
}

void camp(QPainter& p, double x, double ground, double s, Rng& rng) {
    // Fire first: its light falls on the tent and the ground around it.
    const QPointF fire(x + 4.5 * s, ground - 0.4 * s);
    glow(p, fire, 9 * s, AMBER, 0.45);
    glow(p, fire, 3 * s, AMBER_HOVER, 0.6);
    // A blocky tent: rows of canvas blocks narrowing to the ridge, lit on the fire's side.
    const double cell = s / 2;
    for (int row = 0; row < 5; ++row) {
        const int span = 9 - 2 * row;
        for (int c = 0; c < span; ++c) {
            const double bx = x + (row + c) * cell;
            const double by = ground - (row + 1) * cell;
            const double lit = 0.55 + 0.45 * double(row + c) / 8;
            const bool door = c == span / 2 && row < 3;
            p.fillRect(QRectF(bx, by, cell, cell), shade(CANVAS, lit * (door ? 0.3 : 1.0)));
        }
    }
    const double log = s * 0.28;
    p.fillRect(QRectF(fire.x() - 1.3 * log * 2, ground - log, log * 5.2, log), QColor(0x3d, 0x29, 0x1b));
    const QColor flames[] = {AMBER, AMBER_HOVER, mix(AMBER_HOVER, TEXT, 0.6)};
    for (int k = 0; k < 3; ++k) {
        const double fw = log * (3 - k) * 1.2, fh = log * (3.2 - k);
        p.fillRect(QRectF(fire.x() - fw / 2, ground - log - fh, fw, fh), flames[k]);
    }
    // Sparks drifting up.
    for (int k = 0; k < 6; ++k)
        p.fillRect(QRectF(fire.x() + rng.uniform(-1.2, 1.2) * s, fire.y() - rng.uniform(1.5, 4.5) * s,
                          log * 0.4, log * 0.4),
                   with_alpha(AMBER_HOVER, rng.range(120, 230)));
}

void lantern(QPainter& p, double x, double ground, double s) {
    p.fillRect(QRectF(x, ground - 1.6 * s, s * 0.14, 1.6 * s), QColor(0x2a, 0x1f, 0x17));
    const QPointF light(x + s * 0.07, ground - 1.7 * s);
    glow(p, light, 2.6 * s, AMBER, 0.45);
    p.fillRect(QRectF(light.x() - s * 0.16, light.y() - s * 0.16, s * 0.32, s * 0.32), AMBER_HOVER);
}

struct Layer {
    double block, base;
    int lo, hi;
    double roughness, haze, light;
    std::function<double(double)> shape;
};

}  // namespace

QImage night_hills(int w, int h, std::uint64_t seed) {
    QImage image(w, h, QImage::Format_RGB32);
    fill_vertical_gradient(image,
                           {{0.0, BG}, {0.5, QColor(0x08, 0x15, 0x1e)}, {0.8, NIGHT_LOW}, {1.0, NIGHT_LOW}});
    Rng rng(seed);
    stars(image, rng, w * h / 1100, int(0.8 * h), GREEN_LIGHT);
    aurora(image, seed);

    QPainter p(&image);
    moon(p, {0.22 * w, 0.2 * h}, 0.13 * h, rng);

    const QColor haze = mix(NIGHT_LOW, MUTED, 0.25);
    const Layer layers[] = {
        {0.012, 0.72, 2, 13, 0.3, 0.7, 1.0,
         [](double x) { return 0.35 + 0.4 * std::exp(-std::pow((x - 0.7) / 0.2, 2)); }},
        {0.018, 0.82, 1, 12, 0.35, 0.5, 0.95,
         [](double x) { return 0.3 + 0.3 * std::exp(-std::pow((x - 0.3) / 0.25, 2)); }},
        {0.03, 0.94, 1, 9, 0.35, 0.25, 0.9,
         [](double x) { return 0.25 + 0.5 * std::exp(-std::pow((x - 0.85) / 0.2, 2)); }},
        {0.05, 1.04, 0, 7, 0.2, 0.0, 0.85, [](double x) { return x < 0.4 ? 0.9 - x : 0.25 + 0.35 * x; }},
    };
    int index = 0;
    for (const Layer& layer : layers) {
        Blocks b;
        b.size = std::max(4, static_cast<int>(std::lround(layer.block * h)));
        b.depth = std::max(1, b.size / 3);
        b.haze = haze;
        b.haze_amount = layer.haze;
        b.grid = layer.haze < 0.6;
        const int count = w / b.size + 3;
        const int x0 = -b.size - static_cast<int>(rng.uniform() * b.size);
        const Noise1D noise(seed * 17 + index, 6.0 + 3 * index, 3);
        const std::vector<int> heights = ridge(noise, count, layer.lo, layer.hi, layer.roughness, [&](int i) {
            return layer.shape((x0 + (i + 0.5) * b.size) / w);
        });
        std::vector<Column> cols;
        for (int height : heights)
            cols.push_back({height, 0});
        const int base_y = static_cast<int>(layer.base * h);
        columns(p, x0, base_y, cols, night_strata(layer.light), b, rng);
        auto ground_at = [&](std::size_t i) { return base_y - double(cols[i].top + 1) * b.size; };
        if (index >= 1) {
            for (std::size_t i = 1; i + 1 < cols.size(); ++i)
                if (cols[i].top > cols[i + 1].top - 1 && rng.chance(index == 3 ? 0.1 : 0.16)) {
                    spruce(p, x0 + double(i) * b.size, ground_at(i), b, rng);
                    i += 2;
                }
        }
        if (index == 3) {
            // The camp on the flattest stretch of the near hill, right of the middle.
            std::size_t best = cols.size() / 2;
            int best_score = 1 << 30;
            for (std::size_t i = cols.size() / 2; i + 6 < cols.size() && x0 + (i + 6.0) * b.size < 0.95 * w;
                 ++i) {
                int score = 0;
                for (std::size_t k = 1; k < 6; ++k)
                    score += std::abs(cols[i + k].top - cols[i].top);
                if (score < best_score) {
                    best_score = score;
                    best = i;
                }
            }
            for (std::size_t k = 0; k < 6; ++k)
                cols[best + k].top = cols[best].top;
            std::vector<Column> flat(cols.begin() + long(best), cols.begin() + long(best) + 6);
            columns(p, x0 + int(best) * b.size, base_y, flat, night_strata(layer.light), b, rng);
            camp(p, x0 + (best + 0.3) * b.size, ground_at(best), b.size, rng);
            for (int k = 1; k <= 3; ++k) {
                const std::size_t i = best >= std::size_t(3 * k) ? best - 3 * k : 0;
                lantern(p, x0 + (double(i) + 0.45) * b.size, ground_at(i), b.size * 0.6);
            }
        }
        ++index;
    }
    return image;
}

}  // namespace quillmar::assetgen
