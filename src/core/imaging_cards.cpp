#include <algorithm>
#include <array>

#include "core/imaging.h"
#include "core/imaging_pixels.h"

namespace quillmar::imaging {

namespace {

struct Palette {
    std::array<int, 3> top;
    std::array<int, 3> bottom;
    QRgb disc;
};

constexpr std::array<Palette, 4> PALETTES{{
    {{6, 22, 28}, {18, 92, 72}, qRgb(63, 217, 143)},
    {{12, 18, 36}, {42, 64, 128}, qRgb(130, 190, 255)},
    {{24, 16, 10}, {96, 52, 22}, qRgb(240, 177, 95)},
    {{18, 10, 26}, {78, 32, 96}, qRgb(210, 130, 230)},
}};

}  // namespace

QRect card_disc_box(int w, int h) {
    return QRect(QPoint(static_cast<int>(0.52 * w), static_cast<int>(-0.28 * h)),
                 QPoint(static_cast<int>(1.18 * w), static_cast<int>(0.72 * h)));
}

QImage card_gradient(int w, int h, int position) {
    if (w <= 0 || h <= 0)
        return {};
    const Palette& palette = PALETTES[std::size_t((position % 4 + 4) % 4)];
    const QRect disc = card_disc_box(w, h);
    // The box's corners are inclusive, so the ellipse spans whole pixels: from the left edge
    // of its first column to the right edge of its last. A pixel belongs to it when its centre does.
    const double cx = (disc.left() + disc.right() + 1) / 2.0;
    const double cy = (disc.top() + disc.bottom() + 1) / 2.0;
    const double ax = disc.width() / 2.0;
    const double ay = disc.height() / 2.0;
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? double(y) / (h - 1) : 0.0;
        int rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<int>(palette.top[c] + (palette.bottom[c] - palette.top[c]) * t);
        const QRgb row_colour = qRgb(rgb[0], rgb[1], rgb[2]);
        const double dy = (y + 0.5 - cy) / ay;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - cx) / ax;
            line[x] = dx * dx + dy * dy <= 1.0 ? palette.disc : row_colour;
        }
    }
    return out;
}

int fade_opacity(int h, int y) {
    const int first = static_cast<int>(0.38 * h);
    if (y < first || y >= h)
        return 0;
    const double t = (y - 0.38 * h) / (0.62 * h);
    return std::clamp(static_cast<int>(40 + 170 * t), 0, 255);
}

QImage fade_bottom(const QImage& image) {
    QImage out = to_rgba(image);
    for (int y = 0; y < out.height(); ++y) {
        const int alpha = fade_opacity(out.height(), y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0, width = out.width(); alpha > 0 && x < width; ++x)
            line[x] = detail::over(line[x], BG_TINT, alpha);
    }
    return out;
}

QImage round_photo(const QImage& image, int radius) {
    QImage out = to_rgba(image);
    const int w = out.width();
    const int h = out.height();
    const int r = std::clamp(radius, 0, std::max(0, (std::min(w, h) - 1) / 2));
    // Each corner arc is a circle through the outer edges of the corner's pixels, so measured
    // from pixel centres its radius is r + ½: a radius of 0 then keeps the corner pixel.
    const double limit = (r + 0.5) * (r + 0.5);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int cy = std::clamp(y, r, h - 1 - r);
        for (int x = 0; x < w; ++x) {
            const int cx = std::clamp(x, r, w - 1 - r);
            const double d2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
            const int alpha = d2 <= limit ? 255 : 0;
            line[x] = (line[x] & 0x00ffffffu) | (QRgb(alpha) << 24);
        }
    }
    return out;
}

}  // namespace quillmar::imaging
