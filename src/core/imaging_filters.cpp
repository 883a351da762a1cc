#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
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

// Blurs one line of pixels in place: every pass, all four bytes of each pixel. The line is
// copied out with its end pixels repeated `whole + 1` times on either side, so the sliding
// window never needs a bounds check.
class LineBlur {
  public:
    explicit LineBlur(const Box& box) : _box(box), _pad(box.whole + 1) {}

    void run(std::uint8_t* first, std::ptrdiff_t stride, int n) {
        _a.resize(std::size_t(n + 2 * _pad) * 4);
        _b.resize(_a.size());
        for (int i = 0; i < n; ++i)
            std::copy_n(first + i * stride, 4, &_a[std::size_t(_pad + i) * 4]);
        for (int pass = 0; pass < BOX_PASSES; ++pass) {
            pad_ends(_a, n);
            one_pass(_a, _b, n);
            _a.swap(_b);
        }
        for (int i = 0; i < n; ++i)
            std::copy_n(&_a[std::size_t(_pad + i) * 4], 4, first + i * stride);
    }

  private:
    void pad_ends(std::vector<std::uint8_t>& v, int n) const {
        for (int i = 0; i < _pad; ++i) {
            std::copy_n(&v[std::size_t(_pad) * 4], 4, &v[std::size_t(i) * 4]);
            std::copy_n(&v[std::size_t(_pad + n - 1) * 4], 4, &v[std::size_t(_pad + n + i) * 4]);
        }
    }

    // The four bytes of a pixel side by side, so they go through the sums together. 32 bits
    // hold every sum: a full window's weights add up to at most 1 << 24, times 255.
    void one_pass(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int n) const {
        const int w = _box.whole;
        const auto inner = static_cast<std::uint32_t>(_box.inner);
        const auto outer = static_cast<std::uint32_t>(_box.outer);
        const std::uint8_t* line = in.data() + std::ptrdiff_t(_pad) * 4;
        std::uint8_t* target = out.data() + std::ptrdiff_t(_pad) * 4;
        std::uint32_t sum[4] = {0, 0, 0, 0};
        for (int k = -w; k <= w; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += line[k * 4 + c];
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* before = line + std::ptrdiff_t(x - w - 1) * 4;
            const std::uint8_t* after = line + std::ptrdiff_t(x + w + 1) * 4;
            const std::uint8_t* leaving = line + std::ptrdiff_t(x - w) * 4;
            for (int c = 0; c < 4; ++c) {
                target[x * 4 + c] = static_cast<std::uint8_t>(
                    (sum[c] * inner + std::uint32_t(before[c] + after[c]) * outer + (1u << 23)) >> 24);
                sum[c] += after[c];
                sum[c] -= leaving[c];
            }
        }
    }

    Box _box;
    int _pad;
    std::vector<std::uint8_t> _a, _b;
};

// 256 entries: the result for every byte value of a channel.
using Table = std::array<std::uint8_t, 256>;

// PIL's blend: single-precision arithmetic, truncated toward zero after clamping.
Table blend_table(int base, double factor) {
    const float f = static_cast<float>(factor);
    Table table;
    for (int v = 0; v < 256; ++v) {
        const float mixed = float(base) + f * float(v - base);
        table[v] = mixed <= 0.0f ? 0 : mixed >= 255.0f ? 255 : static_cast<std::uint8_t>(mixed);
    }
    return table;
}

// Colour channels through their tables, alpha untouched.
QImage map_channels(const QImage& image, const Table& red, const Table& green, const Table& blue) {
    QImage out = image.hasAlphaChannel() ? to_rgba(image) : to_rgb(image);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0, width = out.width(); x < width; ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(red[qRed(p)], green[qGreen(p)], blue[qBlue(p)], qAlpha(p));
        }
    }
    return out;
}

// Luminance as PIL's RGB to L conversion rounds it (ITU-R 601-2 weights in 16-bit fixed point).
int luminance(QRgb p) {
    return (qRed(p) * 19595 + qGreen(p) * 38470 + qBlue(p) * 7471 + 0x8000) >> 16;
}

}  // namespace

QImage gaussian_blur(const QImage& image, double radius) {
    if (image.isNull())
        return {};
    Pixels pixels = detail::unpack(image, true);
    const Box box = make_box(std::max(0.0, radius));
    LineBlur blur(box);
    // All passes along x, then all along y, each pass rounded to bytes as PIL rounds them.
    for (int y = 0; y < pixels.height; ++y)
        blur.run(pixels.at(0, y), 4, pixels.width);
    for (int x = 0; x < pixels.width; ++x)
        blur.run(pixels.at(x, 0), std::ptrdiff_t(pixels.width) * 4, pixels.height);
    return detail::pack(pixels, true);
}

QImage brightness(const QImage& image, double factor) {
    const Table table = blend_table(0, factor);
    return map_channels(image, table, table, table);
}

int mean_luminance(const QImage& image) {
    const QImage rgb = to_rgb(image);
    if (rgb.isNull() || rgb.width() == 0 || rgb.height() == 0)
        return 0;
    double sum = 0.0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint64_t row = 0;
        for (int x = 0, width = rgb.width(); x < width; ++x)
            row += luminance(line[x]);
        sum += double(row);
    }
    return static_cast<int>(sum / (double(rgb.width()) * rgb.height()) + 0.5);
}

QImage contrast(const QImage& image, double factor) {
    const Table table = blend_table(mean_luminance(image), factor);
    return map_channels(image, table, table, table);
}

QImage tint(const QImage& image, QRgb colour, int alpha) {
    if (!image.hasAlphaChannel()) {
        // Over opaque pixels each channel's result depends on that channel alone.
        Table red, green, blue;
        for (int v = 0; v < 256; ++v) {
            const QRgb mixed = detail::over(qRgb(v, v, v), colour, alpha);
            red[v] = qRed(mixed);
            green[v] = qGreen(mixed);
            blue[v] = qBlue(mixed);
        }
        return map_channels(image, red, green, blue);
    }
    QImage out = to_rgba(image);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0, width = out.width(); x < width; ++x)
            line[x] = detail::over(line[x], colour, alpha);
    }
    return out;
}

QImage graded(const QImage& opaque, double bright, double contrasted, QRgb colour, int alpha) {
    if (opaque.isNull() || opaque.hasAlphaChannel())
        return tint(contrast(brightness(opaque, bright), contrasted), colour, alpha);
    const QImage rgb = to_rgb(opaque);
    const Table brighter = blend_table(0, bright);
    // The contrast's mean is that of the brightened picture, summed as mean_luminance sums it.
    double sum = 0.0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint64_t row = 0;
        for (int x = 0, width = rgb.width(); x < width; ++x)
            row +=
                luminance(qRgb(brighter[qRed(line[x])], brighter[qGreen(line[x])], brighter[qBlue(line[x])]));
        sum += double(row);
    }
    const int mean =
        rgb.width() && rgb.height() ? static_cast<int>(sum / (double(rgb.width()) * rgb.height()) + 0.5) : 0;
    const Table spread = blend_table(mean, contrasted);
    Table red, green, blue;
    for (int v = 0; v < 256; ++v) {
        const int c = spread[brighter[v]];
        const QRgb mixed = detail::over(qRgb(c, c, c), colour, alpha);
        red[v] = qRed(mixed);
        green[v] = qGreen(mixed);
        blue[v] = qBlue(mixed);
    }
    return map_channels(rgb, red, green, blue);
}

}  // namespace quillmar::imaging
