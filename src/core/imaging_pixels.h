#pragma once

#include <QImage>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <vector>

// Shared by the imaging sources only: a plain byte buffer that the filters walk without
// caring about QImage's byte order.
namespace quillmar::imaging::detail {

// R, G, B, A bytes per pixel, row after row.
struct Pixels {
    int width = 0;
    int height = 0;
    bool has_alpha = false;
    std::vector<std::uint8_t> data;

    std::uint8_t* at(int x, int y) { return data.data() + (std::size_t(y) * width + x) * 4; }
    const std::uint8_t* at(int x, int y) const { return data.data() + (std::size_t(y) * width + x) * 4; }
    // Channels a filter works on: alpha only when the picture has it.
    int channels() const { return has_alpha ? 4 : 3; }
};

// Spatial filters take alpha pictures premultiplied, so that a transparent pixel, whatever
// colour it stores, weighs nothing.
Pixels unpack(const QImage& image, bool premultiply);
QImage pack(const Pixels& pixels, bool premultiplied);

// Straight-alpha "over": `colour` at opacity `alpha` laid on `below`. Rounded to nearest,
// which is exactly what PIL's alpha_composite gives over opaque pixels.
QRgb over(QRgb below, QRgb colour, int alpha);

inline std::uint8_t clamp_byte(long long value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace quillmar::imaging::detail
