#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/imaging.h"
#include "core/imaging_pixels.h"

namespace quillmar::imaging {

namespace {

using detail::Pixels;

// Fixed-point weights as PIL keeps them for 8-bit pictures: 22 fraction bits leave room for
// the sum of a wide kernel's taps without overflow.
constexpr int PRECISION_BITS = 22;
constexpr double SUPPORT = 3.0;

double sinc(double x) {
    if (x == 0.0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double lanczos(double x) {
    return (x >= -SUPPORT && x < SUPPORT) ? sinc(x) * sinc(x / SUPPORT) : 0.0;
}

struct Taps {
    int first = 0;
    std::vector<std::int32_t> weights;
};

// Pixel centres sit at i + 0.5. When shrinking, the kernel is stretched by the scale so every
// source pixel contributes (an antialiasing filter rather than a point sampler).
std::vector<Taps> lanczos_taps(int in_size, int out_size) {
    const double scale = double(in_size) / out_size;
    const double filter_scale = std::max(1.0, scale);
    const double support = SUPPORT * filter_scale;
    std::vector<Taps> all(out_size);
    std::vector<double> raw;
    for (int o = 0; o < out_size; ++o) {
        const double centre = (o + 0.5) * scale;
        const int lo = std::max(0, static_cast<int>(centre - support + 0.5));
        const int hi = std::min(in_size, static_cast<int>(centre + support + 0.5));
        raw.clear();
        double sum = 0.0;
        for (int i = lo; i < hi; ++i) {
            raw.push_back(lanczos((i - centre + 0.5) / filter_scale));
            sum += raw.back();
        }
        all[o].first = lo;
        for (double w : raw)
            all[o].weights.push_back(
                static_cast<std::int32_t>(std::lround((sum != 0.0 ? w / sum : 0.0) * (1 << PRECISION_BITS))));
    }
    return all;
}

// Sums start at one half so that the shift rounds. 32 bits suffice, as PIL finds: the
// kernel's absolute weights add up to less than 1.4.
constexpr std::int32_t HALF = 1 << (PRECISION_BITS - 1);

std::uint8_t settle(std::int32_t accumulated) {
    return detail::clamp_byte(accumulated >> PRECISION_BITS);
}

// All four bytes of a pixel are filtered alike; an opaque picture's alpha stays 255 because
// the weights add up to one.
Pixels resample_x(const Pixels& in, int out_w) {
    Pixels out{out_w, in.height, in.has_alpha, std::vector<std::uint8_t>(std::size_t(out_w) * in.height * 4)};
    const std::vector<Taps> taps = lanczos_taps(in.width, out_w);
    for (int y = 0; y < in.height; ++y) {
        std::uint8_t* target = out.at(0, y);
        for (int x = 0; x < out_w; ++x, target += 4) {
            const Taps& t = taps[x];
            const std::uint8_t* p = in.at(t.first, y);
            std::int32_t sum[4] = {HALF, HALF, HALF, HALF};
            for (std::int32_t w : t.weights) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += w * p[c];
                p += 4;
            }
            for (int c = 0; c < 4; ++c)
                target[c] = settle(sum[c]);
        }
    }
    return out;
}

Pixels resample_y(const Pixels& in, int out_h) {
    Pixels out{in.width, out_h, in.has_alpha, std::vector<std::uint8_t>(std::size_t(in.width) * out_h * 4)};
    const std::vector<Taps> taps = lanczos_taps(in.height, out_h);
    const std::size_t bytes = std::size_t(in.width) * 4;
    std::vector<std::int32_t> sums(bytes);
    for (int y = 0; y < out_h; ++y) {
        const Taps& t = taps[y];
        std::fill(sums.begin(), sums.end(), HALF);
        // Whole rows at a time keep the reads sequential.
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const std::uint8_t* row = in.at(0, t.first + int(k));
            const std::int32_t w = t.weights[k];
            for (std::size_t i = 0; i < bytes; ++i)
                sums[i] += w * row[i];
        }
        std::uint8_t* row = out.at(0, y);
        for (std::size_t i = 0; i < bytes; ++i)
            row[i] = settle(sums[i]);
    }
    return out;
}

}  // namespace

QImage resize_lanczos(const QImage& image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    Pixels pixels = detail::unpack(image, true);
    // Horizontal first, each pass rounded to bytes, as PIL does: the results then agree to
    // the last bit instead of drifting by one here and there.
    if (width != pixels.width)
        pixels = resample_x(pixels, width);
    if (height != pixels.height)
        pixels = resample_y(pixels, height);
    return detail::pack(pixels, true);
}

}  // namespace quillmar::imaging
