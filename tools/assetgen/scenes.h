#pragma once

#include <QImage>
#include <cstdint>

// The pictures the launcher ships. Each is a pure function of its size and seed.
namespace quillmar::assetgen {

// Blocky grass-and-dirt hills layered into the distance under a dusk sky with a square sun.
QImage dusk_valley(int w, int h, std::uint64_t seed);
// Floating islands of grass, dirt and stone in a starry sky.
QImage sky_islands(int w, int h, std::uint64_t seed);
// Moonlit blocky hills with an expedition's camp.
QImage night_hills(int w, int h, std::uint64_t seed);

// The brand mark: a block-built "Q" whose tail is a quill nib, green on a dark tile.
QImage brand_mark(int size);

// The picture of the installer's last page (NSIS shows it at 164 × 314, scaled to the screen's
// DPI): the dusk valley with the brand mark.
QImage installer_panel(int w, int h, std::uint64_t seed);

}  // namespace quillmar::assetgen
