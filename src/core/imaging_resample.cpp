#include <algorithm>
#include <cmath>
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
    std::vector<long long> weights;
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
            all[o].weights.push_back(std::llround((sum != 0.0 ? w / sum : 0.0) * (1 << PRECISION_BITS)));
    }
    return all;
}

std::uint8_t settle(long long accumulated) {
    return detail::clamp_byte((accumulated + (1LL << (PRECISION_BITS - 1))) >> PRECISION_BITS);
}

Pixels resample_x(const Pixels& in, int out_w) {
    Pixels out{out_w, in.height, in.has_alpha,
               std::vector<std::uint8_t>(std::size_t(out_w) * in.height * 4, 255)};
    const std::vector<Taps> taps = lanczos_taps(in.width, out_w);
    const int channels = in.channels();
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < out_w; ++x) {
            const Taps& t = taps[x];
            for (int c = 0; c < channels; ++c) {
                long long sum = 0;
                for (std::size_t k = 0; k < t.weights.size(); ++k)
                    sum += t.weights[k] * in.at(t.first + int(k), y)[c];
                out.at(x, y)[c] = settle(sum);
            }
        }
    return out;
}

Pixels resample_y(const Pixels& in, int out_h) {
    Pixels out{in.width, out_h, in.has_alpha,
               std::vector<std::uint8_t>(std::size_t(in.width) * out_h * 4, 255)};
    const std::vector<Taps> taps = lanczos_taps(in.height, out_h);
    const int channels = in.channels();
    std::vector<long long> sums(std::size_t(in.width) * channels);
    for (int y = 0; y < out_h; ++y) {
        const Taps& t = taps[y];
        std::fill(sums.begin(), sums.end(), 0);
        // Row by row keeps the reads sequential in memory.
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const std::uint8_t* row = in.at(0, t.first + int(k));
            for (int x = 0; x < in.width; ++x)
                for (int c = 0; c < channels; ++c)
                    sums[std::size_t(x) * channels + c] += t.weights[k] * row[x * 4 + c];
        }
        std::uint8_t* row = out.at(0, y);
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < channels; ++c)
                row[x * 4 + c] = settle(sums[std::size_t(x) * channels + c]);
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
