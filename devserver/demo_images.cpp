/*
 * Draws avatars and banners pixel by pixel and encodes them as PNG in memory. The seed's low 24
 * bits are the base colour, which shade brightens or darkens, and the seed also picks the pattern.
 * Nothing is random: the same seed and size draw the same picture.
 */
#include "devserver/demo_images.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <stdexcept>

namespace quillmar::devserver {

namespace {

// Shifts all three channels by step and clamps them: 0x3c8f5a is (60, 143, 90), and a step of -60
// gives (0, 83, 30).
QRgb shade(std::uint32_t seed, int step) {
    const int r = static_cast<int>((seed >> 16) & 0xff), g = static_cast<int>((seed >> 8) & 0xff),
              b = static_cast<int>(seed & 0xff);
    auto channel = [step](int value) { return std::clamp(value + step, 0, 255); };
    return qRgb(channel(r), channel(g), channel(b));
}

std::string encode_png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("PNG encoding failed");
    return bytes.toStdString();
}

}  // namespace

// A blocky face on a tinted ground, like a game skin's head.
std::string avatar_png(std::uint32_t seed, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // The face is 8 by 8 cells, centred: at 120 by 96 a cell is 12 pixels, left is 12 and top is
    // 0.
    const int cell = std::max(1, std::min(width, height) / 8);
    const int left = (width - cell * 8) / 2, top = (height - cell * 8) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cx = (x - left) / cell, cy = (y - top) / cell;
            // The left and top tests are needed because division rounds towards zero: with left at
            // 12, x = 11 would also give column 0.
            const bool inside = x >= left && y >= top && cx < 8 && cy < 8;
            QRgb colour = shade(seed, -60);
            if (inside) {
                colour = shade(seed, ((cx * 7 + cy * 13 + static_cast<int>(seed)) % 5) * 8);
                if (cy == 3 && (cx == 2 || cx == 5))
                    colour = qRgb(250, 250, 250);  // eyes
                if (cy == 5 && cx >= 3 && cx <= 4)
                    colour = shade(seed, -90);  // mouth
            }
            image.setPixel(x, y, colour);
        }
    }
    return encode_png(image);
}

// A dusk gradient with a stepped skyline.
std::string banner_png(std::uint32_t seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // A width of 840 gives 24 blocks of 35 pixels; the max avoids dividing by zero below a
        // width of 24.
        const int block = x / std::max(1, width / 24);
        // Each block reads the seed from another bit. At height 236 the skyline lies between y =
        // 177 for remainder 0 and y = 99 for remainder 4.
        const int skyline =
            height - (height / 4 + static_cast<int>((seed >> (block % 24)) % 5) * height / 12);
        for (int y = 0; y < height; ++y) {
            // Runs from -60 at the top to 59 at the bottom for a height of 236, so the sky
            // brightens downwards.
            const int step = (y * 120) / std::max(1, height) - 60;
            image.setPixel(x, y, y >= skyline ? shade(seed, -110) : shade(seed, step));
        }
    }
    return encode_png(image);
}

}  // namespace quillmar::devserver
