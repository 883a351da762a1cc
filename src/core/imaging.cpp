#include "core/imaging.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/imaging_pixels.h"
#include "core/json_file.h"

namespace quillmar::imaging {

namespace detail {

Pixels unpack(const QImage& image, bool premultiply) {
    Pixels pixels;
    pixels.width = image.width();
    pixels.height = image.height();
    pixels.has_alpha = image.hasAlphaChannel();
    pixels.data.resize(std::size_t(pixels.width) * pixels.height * 4);
    const QImage source =
        image.convertToFormat(pixels.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < pixels.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < pixels.width; ++x) {
            std::uint8_t* p = pixels.at(x, y);
            const int a = pixels.has_alpha ? qAlpha(line[x]) : 255;
            const int rgb[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(premultiply && a != 255 ? (2 * rgb[c] * a + 255) / 510
                                                                         : rgb[c]);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return pixels;
}

QImage pack(const Pixels& pixels, bool premultiplied) {
    QImage out(pixels.width, pixels.height, pixels.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < pixels.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint8_t* p = pixels.at(x, y);
            const int a = pixels.has_alpha ? p[3] : 255;
            int rgb[3] = {p[0], p[1], p[2]};
            if (premultiplied && a > 0 && a < 255)
                for (int& c : rgb)
                    c = std::min(255, (c * 255 + a / 2) / a);
            line[x] = qRgba(rgb[0], rgb[1], rgb[2], a);
        }
    }
    return out;
}

QRgb over(QRgb below, QRgb colour, int alpha) {
    if (alpha <= 0)
        return below;
    alpha = std::min(alpha, 255);
    const long long below_alpha = qAlpha(below);
    // Both opacities scaled by 255, so the division at the end is the only rounding.
    const long long out255 = alpha * 255LL + below_alpha * (255 - alpha);
    auto mix = [&](int top, int bottom) {
        const long long sum = top * alpha * 255LL + bottom * below_alpha * (255 - alpha);
        return static_cast<int>((2 * sum + out255) / (2 * out255));
    };
    return qRgba(mix(qRed(colour), qRed(below)), mix(qGreen(colour), qGreen(below)),
                 mix(qBlue(colour), qBlue(below)), static_cast<int>((2 * out255 + 255) / 510));
}

}  // namespace detail

static bool within_limits(QSize size) {
    return size.width() <= MAX_IMAGE_SIDE && size.height() <= MAX_IMAGE_SIDE &&
           static_cast<qint64>(size.width()) * size.height() <= MAX_IMAGE_PIXELS;
}

std::optional<QImage> decode_image(std::string_view bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pictures come from servers: their declared size is checked before a pixel is allocated.
    if (const QSize declared = reader.size(); declared.isValid() && !within_limits(declared))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> read_image(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = read_file_bytes(path);
    if (!bytes)
        return std::nullopt;
    return decode_image(*bytes);
}

std::string encode_png(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return data.toStdString();
}

QImage to_rgb(const QImage& image) {
    if (image.isNull())
        return {};
    // Straight colours first: PIL drops alpha on the way to RGB rather than compositing.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0, width = out.width(); x < width; ++x)
            line[x] |= 0xff000000u;
    }
    out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
}

QImage to_rgba(const QImage& image) {
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
}

QImage crop(const QImage& image, const QRect& rect) {
    const bool alpha = image.hasAlphaChannel();
    const QImage source = alpha ? to_rgba(image) : to_rgb(image);
    QImage out(rect.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    out.fill(alpha ? 0u : 0xff000000u);
    const QRect inside = rect.intersected(source.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        std::memcpy(out.scanLine(y - rect.top()) + (inside.left() - rect.left()) * 4,
                    source.constScanLine(y) + inside.left() * 4, std::size_t(inside.width()) * 4);
    return out;
}

QSize hero_cover_size(const QSize& source, int w, int h) {
    const double factor = std::max(double(w) / source.width(), double(h) / source.height());
    return {std::max(w, static_cast<int>(source.width() * factor + 0.5)),
            std::max(h, static_cast<int>(source.height() * factor + 0.5))};
}

QImage cover_scale_crop(const QImage& image, int w, int h) {
    const QSize size = hero_cover_size(image.size(), w, h);
    const QImage scaled = resize_lanczos(image, size.width(), size.height());
    const int left = std::max(0, (size.width() - w) / 2);
    const int top = std::max(0, (size.height() - h) / 2);
    return crop(scaled, QRect(left, top, w, h));
}

std::optional<QImage> cover_hero_photo(const QImage& hero, int w, int h) {
    if (hero.isNull() || w < 80 || h < 80)
        return std::nullopt;
    QImage picture = cover_scale_crop(to_rgb(hero), w, h);
    // Small covers stay sharp: the blur would only smear what little detail is left.
    const bool blurred = w >= 400;
    if (blurred)
        picture = gaussian_blur(picture, 1.2);
    return graded(picture, blurred ? 1.05 : 1.0, 1.05, BG_TINT, 36);
}

std::string hero_cover_label(QSize size, double ratio) {
    return "gate-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + "@" +
           QString::number(ratio).toStdString() + "-r" + std::to_string(HERO_COVER_RECIPE);
}

QImage cover_crop(const QImage& image, int w, int h) {
    const int sw = std::max(1, image.width());
    const int sh = std::max(1, image.height());
    const double scale = std::max(double(w) / sw, double(h) / sh);
    const double full_w = sw * scale;
    const double full_h = sh * scale;
    // A strip (1 × 60000) would scale to a buffer of gigabytes: cut its middle first, then scale.
    if (full_w * full_h > MAX_IMAGE_PIXELS) {
        const int cut_w = std::clamp(static_cast<int>(std::lround(w / scale)), 1, sw);
        const int cut_h = std::clamp(static_cast<int>(std::lround(h / scale)), 1, sh);
        return resize_lanczos(crop(image, QRect((sw - cut_w) / 2, (sh - cut_h) / 2, cut_w, cut_h)), w, h);
    }
    const int nw = std::max(1, static_cast<int>(full_w));
    const int nh = std::max(1, static_cast<int>(full_h));
    const QImage scaled = resize_lanczos(image, nw, nh);
    return crop(scaled, QRect(std::max(0, (nw - w) / 2), std::max(0, (nh - h) / 2), w, h));
}

QImage crop_centre_square(const QImage& image) {
    const int side = std::min(image.width(), image.height());
    if (side <= 0)
        return {};
    return crop(image, QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side));
}

}  // namespace quillmar::imaging
