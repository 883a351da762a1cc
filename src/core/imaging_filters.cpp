#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/imaging.h"
#include "core/imaging_pixels.h"

namespace quillmar::imaging {

namespace {

using detail::Pixels;

// The blur is three box passes per axis, as PIL blurs, rather than an exact Gaussian kernel:
// each box gets fractional end taps sized so that the three passes together have variance
// radius² exactly (Gwosdek et al., "Theoretical foundations of Gaussian convolution by
// extended box filtering"). That costs the same at any radius and matches PIL's pictures to
// the rounding, which is what the covers were tuned against.
constexpr int BOX_PASSES = 3;

// PIL works this out in single precision; doing the same keeps the weights identical.
float box_radius(double radius) {
    const float variance = float(radius) * float(radius) / BOX_PASSES;
    const float length = static_cast<float>(std::sqrt(12.0 * variance + 1.0));
    const float whole = static_cast<float>(std::floor((length - 1.0) / 2.0));
    float fraction = (2 * whole + 1) * (whole * (whole + 1) - 3 * variance);
    fraction /= 6 * (variance - (whole + 1) * (whole + 1));
    return whole + fraction;
}

struct Box {
    int whole = 0;            // taps on each side with full weight
    std::uint64_t inner = 0;  // weight of each full tap, 24 fraction bits
    std::uint64_t outer = 0;  // weight of each of the two end taps
};

Box make_box(double radius) {
    const float r = box_radius(radius);
    Box box;
    box.whole = static_cast<int>(r);
    box.inner = static_cast<std::uint64_t>(float(1 << 24) / (r * 2 + 1));
    box.outer = ((1u << 24) - (box.whole * 2 + 1) * box.inner) / 2;
    return box;
}

// One pass over a line; samples beyond either end repeat the end sample.
void box_line(const std::uint8_t* in, std::uint8_t* out, int n, const Box& box) {
    auto at = [&](int i) -> std::uint64_t { return in[std::clamp(i, 0, n - 1)]; };
    std::uint64_t sum = 0;
    for (int k = -box.whole; k <= box.whole; ++k)
        sum += at(k);
    for (int x = 0; x < n; ++x) {
        const std::uint64_t ends = at(x - box.whole - 1) + at(x + box.whole + 1);
        out[x] = static_cast<std::uint8_t>((sum * box.inner + ends * box.outer + (1u << 23)) >> 24);
        sum += at(x + box.whole + 1);
        sum -= at(x - box.whole);
    }
}

// All passes along x, then all along y, each pass rounded to bytes.
void blur_axis(Pixels& pixels, const Box& box, bool along_x) {
    const int lines = along_x ? pixels.height : pixels.width;
    const int length = along_x ? pixels.width : pixels.height;
    std::vector<std::uint8_t> a(length), b(length);
    for (int line = 0; line < lines; ++line)
        for (int c = 0; c < pixels.channels(); ++c) {
            auto sample = [&](int i) -> std::uint8_t& {
                return along_x ? pixels.at(i, line)[c] : pixels.at(line, i)[c];
            };
            for (int i = 0; i < length; ++i)
                a[i] = sample(i);
            for (int pass = 0; pass < BOX_PASSES; ++pass) {
                box_line(a.data(), b.data(), length, box);
                a.swap(b);
            }
            for (int i = 0; i < length; ++i)
                sample(i) = a[i];
        }
}

// PIL's blend: single-precision arithmetic, truncated toward zero after clamping.
std::uint8_t blend(int base, int value, float factor) {
    const float mixed = float(base) + factor * float(value - base);
    return mixed <= 0.0f ? 0 : mixed >= 255.0f ? 255 : static_cast<std::uint8_t>(mixed);
}

QImage blend_with(const QImage& image, int level, double factor) {
    Pixels pixels = detail::unpack(image, false);
    const float f = static_cast<float>(factor);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            std::uint8_t* p = pixels.at(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = blend(level, p[c], f);
        }
    return detail::pack(pixels, false);
}

// Luminance as PIL's RGB to L conversion rounds it (ITU-R 601-2 weights in 16-bit fixed point).
int luminance(const std::uint8_t* p) {
    return (p[0] * 19595 + p[1] * 38470 + p[2] * 7471 + 0x8000) >> 16;
}

}  // namespace

QImage gaussian_blur(const QImage& image, double radius) {
    if (image.isNull())
        return {};
    Pixels pixels = detail::unpack(image, true);
    const Box box = make_box(std::max(0.0, radius));
    blur_axis(pixels, box, true);
    blur_axis(pixels, box, false);
    return detail::pack(pixels, true);
}

QImage brightness(const QImage& image, double factor) {
    return image.isNull() ? QImage() : blend_with(image, 0, factor);
}

int mean_luminance(const QImage& image) {
    const Pixels pixels = detail::unpack(image, false);
    if (pixels.data.empty())
        return 0;
    double sum = 0.0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            sum += luminance(pixels.at(x, y));
    return static_cast<int>(sum / (double(pixels.width) * pixels.height) + 0.5);
}

QImage contrast(const QImage& image, double factor) {
    return image.isNull() ? QImage() : blend_with(image, mean_luminance(image), factor);
}

QImage tint(const QImage& image, QRgb colour, int alpha) {
    QImage out = image.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = detail::over(line[x], colour, alpha);
    }
    return out;
}

}  // namespace quillmar::imaging
