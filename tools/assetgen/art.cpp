#include "art.h"

#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace quillmar::assetgen {

std::uint64_t Rng::next() {
    std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    return double(next() >> 11) * 0x1.0p-53;
}

double Rng::uniform(double lo, double hi) {
    return lo + (hi - lo) * uniform();
}

int Rng::range(int lo, int hi) {
    return lo + static_cast<int>(next() % std::uint64_t(hi - lo + 1));
}

namespace {
constexpr int NOISE_CELLS = 512;

double smooth(double t) {
    return t * t * (3 - 2 * t);
}
}  // namespace

Noise1D::Noise1D(std::uint64_t seed, double period, int octaves) : _period(period) {
    Rng rng(seed);
    _values.resize(std::max(1, octaves));
    for (auto& octave : _values) {
        octave.resize(NOISE_CELLS);
        for (double& v : octave)
            v = rng.uniform();
    }
}

double Noise1D::layer(int octave, double x) const {
    const double cell = x / (_period / double(1 << octave));
    const double whole = std::floor(cell);
    const auto& v = _values[octave];
    const int i = ((static_cast<int>(whole) % NOISE_CELLS) + NOISE_CELLS) % NOISE_CELLS;
    const double t = smooth(cell - whole);
    return v[i] + (v[(i + 1) % NOISE_CELLS] - v[i]) * t;
}

double Noise1D::at(double x) const {
    double sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < int(_values.size()); ++o) {
        sum += layer(o, x) * amplitude;
        weight += amplitude;
        amplitude /= 2;
    }
    return sum / weight;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QColor shade(const QColor& c, double factor) {
    auto scale = [factor](int v) { return std::clamp(static_cast<int>(std::lround(v * factor)), 0, 255); };
    return QColor(scale(c.red()), scale(c.green()), scale(c.blue()), c.alpha());
}

QColor with_alpha(const QColor& c, int alpha) {
    QColor out = c;
    out.setAlpha(std::clamp(alpha, 0, 255));
    return out;
}

void fill_vertical_gradient(QImage& image, const std::vector<Stop>& stops) {
    for (int y = 0; y < image.height(); ++y) {
        const double t = image.height() > 1 ? double(y) / (image.height() - 1) : 0.0;
        QColor colour = stops.front().colour;
        for (std::size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].at) {
                const double span = stops[i].at - stops[i - 1].at;
                colour =
                    mix(stops[i - 1].colour, stops[i].colour, span > 0 ? (t - stops[i - 1].at) / span : 1);
                break;
            } else {
                colour = stops[i].colour;
            }
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + image.width(), colour.rgba());
    }
}

void glow(QPainter& p, QPointF centre, double radius, const QColor& colour, double strength) {
    QRadialGradient gradient(centre, radius);
    // exp(−4 r²) sampled: a soft light without the hard rim of a linear ramp.
    for (double r = 0; r <= 1.0001; r += 0.125)
        gradient.setColorAt(std::min(r, 1.0),
                            with_alpha(colour, int(255 * strength * std::exp(-4.0 * r * r) * (1 - r * r))));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

void stars(QImage& image, Rng& rng, int count, int horizon_y, const QColor& tint) {
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double u = rng.uniform();
        const int x = rng.range(0, image.width() - 1);
        const int y = static_cast<int>(horizon_y * u * u);
        const double fade = 1.0 - double(y) / std::max(1, horizon_y);
        const double brightness = rng.uniform(0.25, 1.0) * (0.35 + 0.65 * fade);
        const double kind = rng.uniform();
        const int size = kind < 0.82 ? 1 : kind < 0.97 ? 2 : 3;
        const QColor colour =
            with_alpha(mix(palette::TEXT, tint, rng.uniform(0, 0.6)), int(255 * brightness));
        p.fillRect(x, y, size, size, colour);
        if (size == 3 && brightness > 0.6) {
            const QColor ray = with_alpha(colour, int(110 * brightness));
            p.fillRect(x - 3, y + 1, 9, 1, ray);
            p.fillRect(x + 1, y - 3, 1, 9, ray);
        }
    }
}

namespace {

QColor finish(const QColor& c, const Blocks& b, double jitter) {
    return mix(shade(c, jitter), b.haze, b.haze_amount);
}

}  // namespace

void block(QPainter& p, double x, double y, const Material& m, const Blocks& b, Rng& rng) {
    const double s = b.size;
    const double d = b.depth;
    const double j = 1.0 + rng.uniform(-b.jitter, b.jitter);
    p.setPen(Qt::NoPen);
    if (d > 0) {
        p.setBrush(finish(m.top, b, j));
        p.drawPolygon(QPolygonF({{x, y}, {x + d, y - d}, {x + s + d, y - d}, {x + s, y}}));
        p.setBrush(finish(m.side, b, j));
        p.drawPolygon(QPolygonF({{x + s, y}, {x + s + d, y - d}, {x + s + d, y + s - d}, {x + s, y + s}}));
    }
    p.setBrush(finish(m.front, b, j));
    p.drawRect(QRectF(x, y, s, s));
    if (m.fringe.alpha() > 0) {
        // Ragged lower edge in steps of an eighth of the block, like pixel-art grass.
        const double step = s / 8;
        const QColor fringe = finish(m.fringe, b, j);
        for (int k = 0; k < 8; ++k)
            p.fillRect(QRectF(x + k * step, y, step, s * (0.22 + 0.14 * rng.range(0, 2))), fringe);
    }
    if (b.grid && s >= 8) {
        // A darker seam along the bottom and left edges reads as separate cubes.
        const QColor seam = finish(shade(m.front, 0.72), b, 1.0);
        p.fillRect(QRectF(x, y + s - 2, s, 2), seam);
        p.fillRect(QRectF(x, y, 2, s), seam);
        p.fillRect(QRectF(x + 2, y, s - 2, 2), finish(shade(m.front, 1.12), b, j));
    }
}

void columns(QPainter& p, int x0, int base_y, const std::vector<Column>& cols, const Strata& s,
             const Blocks& b, Rng& rng) {
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const double x = x0 + double(i) * b.size;
        for (int row = cols[i].bottom; row <= cols[i].top; ++row) {
            const int below_top = cols[i].top - row;
            const Material& m = below_top == 0 ? s.surface : below_top <= s.under_depth ? s.under : s.core;
            block(p, x, base_y - double(row + 1) * b.size, m, b, rng);
        }
    }
}

void tree(QPainter& p, double x, double y, int trunk, const Material& wood, const Material& leaves,
          const Blocks& b, Rng& rng) {
    const double s = b.size;
    for (int i = 1; i <= trunk; ++i)
        block(p, x, y - i * s, wood, b, rng);
    const double crown = y - trunk * s;
    for (int row = 0; row < 3; ++row)
        for (int col = -1; col <= 1; ++col) {
            if (row == 2 && col != 0)
                continue;
            block(p, x + col * s, crown - row * s, leaves, b, rng);
        }
}

std::vector<int> ridge(const Noise1D& noise, int count, int lo, int hi, double roughness,
                       const std::function<double(int)>& shape) {
    std::vector<int> heights(count);
    for (int i = 0; i < count; ++i) {
        // Octave sums bunch around ½; stretching them back out gives real hills.
        const double rough = std::clamp((noise.at(i) - 0.5) * 2.6, -1.0, 1.0);
        const double t = std::clamp(shape(i) + rough * roughness, 0.0, 1.0);
        heights[i] = lo + static_cast<int>(std::lround(t * (hi - lo)));
    }
    return heights;
}

}  // namespace quillmar::assetgen
