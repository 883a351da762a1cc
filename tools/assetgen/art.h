#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <vector>

// Drawing kit shared by the pictures: the launcher's palette, a seeded random source that
// gives the same numbers on every platform, and the voxel pieces the scenes are built from.
namespace quillmar::assetgen {

namespace palette {
inline const QColor BG{0x05, 0x0b, 0x10};
inline const QColor TOPBAR{0x07, 0x0e, 0x14};
inline const QColor FIELD{0x0a, 0x14, 0x1c};
inline const QColor PANEL{0x10, 0x1c, 0x26};
inline const QColor LINE{0x1e, 0x35, 0x40};
inline const QColor CARD_LINE{0x2d, 0x4a, 0x52};
inline const QColor MUTED{0x7e, 0x96, 0xa1};
inline const QColor TEXT{0xf2, 0xf7, 0xf5};
inline const QColor GREEN{0x3f, 0xd9, 0x8f};
inline const QColor GREEN_LIGHT{0x9a, 0xf0, 0xc8};
inline const QColor ACCENT_DEEP{0x14, 0x36, 0x2e};
inline const QColor NAV_ACTIVE{0x15, 0x36, 0x3a};
inline const QColor AMBER{0xf2, 0xb4, 0x5c};
inline const QColor AMBER_HOVER{0xff, 0xd0, 0x8a};
inline const QColor GOLD{0xf0, 0xb1, 0x5f};
inline const QColor INK{0x04, 0x14, 0x0c};
}  // namespace palette

// splitmix64: tiny, and unlike the standard distributions its numbers don't depend on the
// standard library, so the pictures come out the same everywhere.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : _state(seed) {}
    std::uint64_t next();
    double uniform();                      // [0, 1)
    double uniform(double lo, double hi);  // [lo, hi)
    int range(int lo, int hi);             // [lo, hi]
    bool chance(double p) { return uniform() < p; }

  private:
    std::uint64_t _state;
};

// Smooth 1-D value noise in [0, 1]: `octaves` layers, each twice as fine and half as strong.
class Noise1D {
  public:
    Noise1D(std::uint64_t seed, double period, int octaves);
    double at(double x) const;

  private:
    double layer(int octave, double x) const;
    std::vector<std::vector<double>> _values;
    double _period;
};

QColor mix(const QColor& a, const QColor& b, double t);
QColor shade(const QColor& c, double factor);  // < 1 darker, > 1 lighter
QColor with_alpha(const QColor& c, int alpha);

struct Stop {
    double at;
    QColor colour;
};
void fill_vertical_gradient(QImage& image, const std::vector<Stop>& stops);
// A soft round light; `strength` is the centre's opacity (0..1).
void glow(QPainter& p, QPointF centre, double radius, const QColor& colour, double strength);
// Square stars of 1–3 px, thinning out towards `horizon_y`; a few bright ones get a cross.
void stars(QImage& image, Rng& rng, int count, int horizon_y, const QColor& tint);

// How one layer of blocks is lit: front, top and side faces, and haze toward the sky.
struct Material {
    QColor front;
    QColor top;
    QColor side;
    QColor fringe = Qt::transparent;  // a ragged band across the front's top, like grass on dirt
};
struct Blocks {
    int size = 32;   // edge of a block on screen
    int depth = 10;  // how far the top and side faces reach up and to the right
    QColor haze;     // colour the far layers fade toward
    double haze_amount = 0.0;
    double jitter = 0.06;  // per-block brightness variation
    bool grid = true;      // darker seams between blocks
};
// One block with its top and right faces, drawn in oblique projection.
void block(QPainter& p, double x, double y, const Material& m, const Blocks& b, Rng& rng);

// A column of blocks from world row `top` down to `bottom` (rows count upward from `base_y`).
// The top block is `surface`, the next `under_depth` blocks `under`, the rest `core`.
struct Column {
    int top;
    int bottom;
};
struct Strata {
    Material surface;
    Material under;
    Material core;
    int under_depth = 2;
};
void columns(QPainter& p, int x0, int base_y, const std::vector<Column>& cols, const Strata& s,
             const Blocks& b, Rng& rng);

// A blocky tree standing on the column whose top block sits at (x, y).
void tree(QPainter& p, double x, double y, int trunk, const Material& wood, const Material& leaves,
          const Blocks& b, Rng& rng);

// Heights in blocks for `count` columns: `shape` (0..1, by column) roughened by the noise,
// `roughness` setting how far the noise may move it, then spread over lo..hi.
std::vector<int> ridge(const Noise1D& noise, int count, int lo, int hi, double roughness,
                       const std::function<double(int)>& shape);

}  // namespace quillmar::assetgen
