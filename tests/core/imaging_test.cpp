#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <vector>

#include "core/imaging.h"
#include "support/temp_dir.h"

namespace quillmar::imaging {
namespace {

// A grey picture one pixel high (or wide) holding `values`.
QImage grey_line(const std::vector<int>& values, bool vertical = false) {
    const int n = static_cast<int>(values.size());
    QImage image(vertical ? 1 : n, vertical ? n : 1, QImage::Format_RGB32);
    for (int i = 0; i < n; ++i)
        image.setPixel(vertical ? 0 : i, vertical ? i : 0, qRgb(values[i], values[i], values[i]));
    return image;
}

std::vector<int> reds(const QImage& image) {
    std::vector<int> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(qRed(image.pixel(x, y)));
    return out;
}

QImage filled(int w, int h, QRgb colour) {
    QImage image(w, h, qAlpha(colour) == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

std::vector<int> repeat(int value, int count) {
    return std::vector<int>(count, value);
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Lanczos, MatchesTheKernelOnStepsAndKeepsConstantsInBothAxes) {
    struct Case {
        const char* what;
        std::vector<int> in;
        int out_size;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"constant, shrunk", repeat(90, 7), 3, repeat(90, 3)},
        {"constant, grown", repeat(90, 7), 19, repeat(90, 19)},
        // Two pixels to eight: output 0 sits at 0.125, its taps at distances 0.375 and 1.375
        // weigh L(0.375) = 0.7642 and L(1.375) = -0.1473, normalised 1.2387 and -0.2387, so
        // 64 × 1.2387 − 192 × 0.2387 = 33.4: an undershoot, mirrored by the overshoot 223.
        {"two-pixel step", {64, 192}, 8, {33, 52, 78, 111, 145, 178, 204, 223}},
        // Halving stretches the kernel to six source pixels each side: both shoulders ring.
        {"step, halved", concat(repeat(50, 8), repeat(200, 8)), 8, {50, 51, 48, 58, 192, 202, 199, 200}},
    };
    for (const Case& c : cases)
        for (bool vertical : {false, true}) {
            const QImage out = resize_lanczos(grey_line(c.in, vertical), vertical ? 1 : c.out_size,
                                              vertical ? c.out_size : 1);
            EXPECT_EQ(reds(out), c.expected) << c.what << (vertical ? " (vertical)" : "");
            EXPECT_EQ(out.format(), QImage::Format_RGB32);
        }

    const QRgb colour = qRgb(12, 200, 77);
    for (QSize size : {QSize(5, 4), QSize(40, 30)}) {
        const QImage out = resize_lanczos(filled(13, 9, colour), size.width(), size.height());
        ASSERT_EQ(out.size(), size);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), colour) << x << "," << y;
    }
}

TEST(Lanczos, TransparentPixelsLendNoColour) {
    // Left half invisible red, right half opaque blue.
    QImage image(8, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, x < 4 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
    const QImage out = resize_lanczos(image, 21, 5);
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    int partly_visible = 0;
    for (int x = 0; x < out.width(); ++x) {
        const QRgb p = out.pixel(x, 2);
        if (qAlpha(p) == 0)
            continue;
        partly_visible += qAlpha(p) < 255;
        EXPECT_EQ(qRed(p), 0) << x;
        EXPECT_GE(qBlue(p), 250) << x;
    }
    EXPECT_GT(partly_visible, 0);
    EXPECT_EQ(qAlpha(out.pixel(0, 2)), 0);
    EXPECT_EQ(qAlpha(out.pixel(20, 2)), 255);
}

TEST(GaussianBlur, RadiusIsTheStandardDeviationAndTheLightIsKept) {
    // A single bright pixel on a line: PIL's three-box blur of radius 1.2 gives 4 23 60 82 60 23 4.
    std::vector<int> dot(41, 0);
    dot[20] = 255;
    const std::vector<int> spread = reds(gaussian_blur(grey_line(dot), 1.2));
    EXPECT_EQ(std::vector<int>(spread.begin() + 17, spread.begin() + 24),
              (std::vector<int>{4, 23, 60, 82, 60, 23, 4}));

    // The steps of a blurred edge are the kernel itself, big enough to survive the rounding:
    // they hold all 255 levels, are symmetric and have variance radius².
    for (double radius : {1.2, 3.0, 6.0}) {
        const std::vector<int> edge =
            reds(gaussian_blur(grey_line(concat(repeat(0, 40), repeat(255, 41))), radius));
        double total = 0, variance = 0;
        for (int i = 0; i + 1 < int(edge.size()); ++i) {
            const int step = edge[i + 1] - edge[i];
            const int offset = i - 39;  // the edge lies between pixels 39 and 40
            if (offset < 40) {          // the last step's mirror would lie before the line
                ASSERT_EQ(step, edge[39 - offset + 1] - edge[39 - offset]) << radius << " at " << offset;
            }
            total += step;
            variance += step * double(offset) * offset;
        }
        EXPECT_EQ(total, 255) << radius;
        EXPECT_NEAR(variance / total, radius * radius, radius * radius * 0.05) << radius;
    }

    // In two dimensions the spot stays centred and keeps its light, to the rounding of many
    // small values.
    QImage spot = filled(31, 31, qRgb(0, 0, 0));
    spot.setPixel(15, 15, qRgb(255, 255, 255));
    const QImage blurred = gaussian_blur(spot, 1.2);
    double light = 0;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            const int v = qRed(blurred.pixel(x, y));
            ASSERT_EQ(v, qRed(blurred.pixel(30 - x, y))) << x << "," << y;
            ASSERT_EQ(v, qRed(blurred.pixel(x, 30 - y))) << x << "," << y;
            light += v;
        }
    EXPECT_NEAR(light, 255, 255 * 0.05);
    EXPECT_GT(qRed(blurred.pixel(15, 15)), qRed(blurred.pixel(16, 15)));

    const QImage flat = filled(9, 7, qRgb(30, 140, 250));
    EXPECT_EQ(gaussian_blur(flat, 2.5), flat);
    EXPECT_EQ(gaussian_blur(grey_line(dot), 0), grey_line(dot));
}

TEST(Enhance, BrightnessAndContrastBlendAsPilDoes) {
    struct Case {
        QRgb in;
        double factor;
        QRgb expected;
    };
    // Brightness blends with black in single precision, truncated: 1.05f × 100 lands just
    // below 105, so 100 gives 104 while 200 × 1.05 = 210 → 209 and 20 → 21; 250 clamps at 255.
    const Case bright[] = {
        {qRgb(100, 0, 0), 1.05, qRgb(104, 0, 0)},
        {qRgb(200, 20, 40), 1.05, qRgb(209, 21, 42)},
        {qRgb(250, 10, 1), 1.05, qRgb(255, 10, 1)},
        {qRgb(200, 101, 3), 0.5, qRgb(100, 50, 1)},
    };
    for (const Case& c : bright)
        EXPECT_EQ(brightness(filled(2, 2, c.in), c.factor).pixel(1, 1), c.expected)
            << QColor(c.in).name().toStdString() << " × " << c.factor;

    // Luminance 0.299 R + 0.587 G + 0.114 B rounded per pixel: red 76, green 150, blue 29,
    // mean 85; two pixels of 0 and 1 average 0.5, which rounds up.
    QImage primaries(3, 1, QImage::Format_RGB32);
    primaries.setPixel(0, 0, qRgb(255, 0, 0));
    primaries.setPixel(1, 0, qRgb(0, 255, 0));
    primaries.setPixel(2, 0, qRgb(0, 0, 255));
    EXPECT_EQ(mean_luminance(primaries), 85);
    EXPECT_EQ(mean_luminance(grey_line({0, 1})), 1);

    // Grey 40 and 200 around their mean 120: factor 1.05 pushes each 4 further out, 2 clamps,
    // 0 leaves the mean alone.
    const QImage pair = grey_line({40, 200});
    EXPECT_EQ(reds(contrast(pair, 1.05)), (std::vector<int>{36, 204}));
    EXPECT_EQ(reds(contrast(pair, 2.0)), (std::vector<int>{0, 255}));
    EXPECT_EQ(reds(contrast(pair, 0.0)), (std::vector<int>{120, 120}));
    EXPECT_EQ(contrast(pair, 1.0), pair);

    const QImage see_through = filled(2, 1, qRgba(100, 100, 100, 80));
    EXPECT_EQ(qAlpha(brightness(see_through, 1.5).pixel(0, 0)), 80);
}

TEST(Graded, GivesThePixelsOfBrightnessThenContrastThenTint) {
    // Every channel value, in pixels whose mean the brightening moves.
    QImage image(256, 3, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        image.setPixel(x, 0, qRgb(x, 255 - x, (x * 7) % 256));
        image.setPixel(x, 1, qRgb((x * 13) % 256, x, 0));
        image.setPixel(x, 2, qRgb(250, (x * 31) % 256, 255 - x));
    }
    for (double bright : {1.0, 1.05, 1.4})
        for (double spread : {1.05, 0.6})
            EXPECT_EQ(graded(image, bright, spread, BG_TINT, 36),
                      tint(contrast(brightness(image, bright), spread), BG_TINT, 36))
                << bright << " " << spread;
    const QImage see_through = filled(3, 2, qRgba(100, 150, 200, 90));
    EXPECT_EQ(graded(see_through, 1.05, 1.05, BG_TINT, 36),
              tint(contrast(brightness(see_through, 1.05), 1.05), BG_TINT, 36));
}

TEST(Tint, CompositesTheLayerOverEveryPixel) {
    // BG (5, 11, 16) at 36/255 over c: round((BG × 36 + c × 219) / 255) per channel.
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(0, 0, 0));
    const QImage out = tint(image, BG_TINT, 36);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.pixel(0, 0), qRgb(220, 221, 221));
    EXPECT_EQ(out.pixel(1, 0), qRgb(1, 2, 2));

    // Over nothing, the layer is all there is.
    EXPECT_EQ(tint(filled(1, 1, qRgba(0, 0, 0, 0)), BG_TINT, 36).pixel(0, 0), qRgba(5, 11, 16, 36));
}

TEST(Crops, CoverAndSquareCropsCutEquallyFromBothSides) {
    struct Size {
        QSize source;
        int w, h;
        QSize expected;
    };
    const Size sizes[] = {
        {{100, 50}, 40, 40, {80, 40}},
        {{1600, 1000}, 1220, 740, {1220, 763}},  // 1000 × 0.7625 = 762.5, rounded up
        {{1000, 1000}, 960, 640, {960, 960}},
    };
    for (const Size& s : sizes)
        EXPECT_EQ(hero_cover_size(s.source, s.w, s.h), s.expected) << s.w << "x" << s.h;

    // Red, green and blue bands, mirror images of each other: scaled to 80 × 40, the centred
    // 40 px keep 4 px of red, the green 32 and 4 px of blue, so the crop mirrors too.
    QImage bands(100, 50, QImage::Format_RGB32);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 50; ++y)
            bands.setPixel(x, y, x < 30 ? qRgb(255, 0, 0) : x < 70 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    const QImage cover = cover_scale_crop(bands, 40, 40);
    ASSERT_EQ(cover.size(), QSize(40, 40));
    EXPECT_GT(qRed(cover.pixel(0, 20)), 200);
    EXPECT_GT(qGreen(cover.pixel(20, 20)), 250);
    EXPECT_GT(qBlue(cover.pixel(39, 20)), 200);
    for (int x = 0; x < 40; ++x) {
        const QRgb left = cover.pixel(x, 20), right = cover.pixel(39 - x, 20);
        ASSERT_EQ(qRed(left), qBlue(right)) << x;
        ASSERT_EQ(qGreen(left), qGreen(right)) << x;
    }

    // Pixels that carry their own coordinates show where each square starts; an odd leftover
    // goes to the right.
    struct Square {
        int w, h, left, top;
    };
    for (const Square& q : {Square{100, 60, 20, 0}, Square{60, 100, 0, 20}, Square{101, 60, 20, 0}}) {
        QImage coords(q.w, q.h, QImage::Format_RGB32);
        for (int y = 0; y < q.h; ++y)
            for (int x = 0; x < q.w; ++x)
                coords.setPixel(x, y, qRgb(x, y, 0));
        const QImage square = crop_centre_square(coords);
        const int side = std::min(q.w, q.h);
        ASSERT_EQ(square.size(), QSize(side, side)) << q.w << "x" << q.h;
        EXPECT_EQ(square.pixel(0, 0), qRgb(q.left, q.top, 0)) << q.w << "x" << q.h;
        EXPECT_EQ(square.pixel(side - 1, side - 1), qRgb(q.left + side - 1, q.top + side - 1, 0));
    }

    // Card crop: 1280 × 456 halves exactly; 11 × 11 → 15 × 15 scales to 14.999… truncated to
    // 14, so the last column and row come out black.
    const QImage halved = cover_crop(filled(1280, 456, qRgb(9, 8, 7)), 640, 228);
    EXPECT_EQ(halved.size(), QSize(640, 228));
    EXPECT_EQ(halved.pixel(639, 227), qRgb(9, 8, 7));
    const QImage short_scale = cover_crop(filled(11, 11, qRgb(255, 255, 255)), 15, 15);
    EXPECT_EQ(short_scale.pixel(13, 13), qRgb(255, 255, 255));
    EXPECT_EQ(short_scale.pixel(14, 7), qRgb(0, 0, 0));
    EXPECT_EQ(short_scale.pixel(7, 14), qRgb(0, 0, 0));

    // A strip from a server would scale to 640 × 38,400,000: its middle is cut out first.
    QImage strip = filled(1, 60000, qRgb(1, 2, 3));
    strip.setPixel(0, 30000, qRgb(200, 100, 50));
    const QImage card = cover_crop(strip, 640, 228);
    EXPECT_EQ(card.size(), QSize(640, 228));
    EXPECT_EQ(card.pixel(0, 0), qRgb(1, 2, 3));
}

// A picture declaring a size beyond the limits is refused before its pixels are allocated.
TEST(Decoding, PicturesBeyondTheSizeLimitsAreRefused) {
    const struct {
        int width, height;
        bool decoded;
    } cases[] = {
        {MAX_IMAGE_SIDE, 1, true}, {MAX_IMAGE_SIDE + 1, 1, false}, {1, MAX_IMAGE_SIDE + 1, false},
        {6000, 6000, false},  // 36 megapixels
        {4000, 4000, true},
    };
    for (const auto& c : cases) {
        const std::string png = encode_png(filled(c.width, c.height, qRgb(0, 0, 0)));
        ASSERT_FALSE(png.empty());
        EXPECT_EQ(decode_image(png).has_value(), c.decoded) << c.width << "x" << c.height;
    }
}

TEST(HeroCover, BlursAndBrightensFrom400PixelsAndTintsAlways) {
    QImage checks(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            checks.setPixel(x, y, (x / 3 + y / 3) % 2 ? qRgb(230, 180, 90) : qRgb(20, 60, 40));

    for (int w : {399, 400}) {
        const std::optional<QImage> cover = cover_hero_photo(checks, w, 260);
        ASSERT_TRUE(cover) << w;
        QImage expected = cover_scale_crop(checks, w, 260);
        if (w >= 400)
            expected = brightness(gaussian_blur(expected, 1.2), 1.05);
        expected = tint(contrast(expected, 1.05), BG_TINT, 36);
        EXPECT_EQ(*cover, expected) << w;
    }

    EXPECT_TRUE(cover_hero_photo(checks, 80, 80));
    EXPECT_FALSE(cover_hero_photo(checks, 79, 200));
    EXPECT_FALSE(cover_hero_photo(checks, 200, 79));
    EXPECT_FALSE(cover_hero_photo(QImage(), 800, 600));
}

TEST(CardPictures, GradientRowsAndDiscBounds) {
    struct Card {
        int w, h;
        QRect disc;
    };
    const Card cards[] = {
        {640, 228, QRect(QPoint(332, -63), QPoint(755, 164))},
        {380, 196, QRect(QPoint(197, -54), QPoint(448, 141))},
    };
    const QRgb disc_colour = qRgb(63, 217, 143);
    for (const Card& c : cards) {
        EXPECT_EQ(card_disc_box(c.w, c.h), c.disc) << c.w;
        const QImage art = card_gradient(c.w, c.h, 0);
        ASSERT_EQ(art.size(), QSize(c.w, c.h));
        // Palette 0 runs from (6, 22, 28) to (18, 92, 72); half way down t = 0.5 gives 12, 57, 50
        // once truncated (t is a touch above 0.5 on both heights).
        EXPECT_EQ(art.pixel(10, 0), qRgb(6, 22, 28)) << c.w;
        EXPECT_EQ(art.pixel(10, c.h / 2), qRgb(12, 57, 50)) << c.w;
        EXPECT_EQ(art.pixel(10, c.h - 1), qRgb(18, 92, 72)) << c.w;
        // The disc reaches its box's left column on its middle row and its bottom row on its
        // middle column, and no further.
        const int mid_y = (c.disc.top() + c.disc.bottom() + 1) / 2;
        const int mid_x = (c.disc.left() + c.disc.right() + 1) / 2;
        EXPECT_EQ(art.pixel(c.disc.left(), mid_y), disc_colour) << c.w;
        EXPECT_NE(art.pixel(c.disc.left() - 1, mid_y), disc_colour) << c.w;
        EXPECT_EQ(art.pixel(mid_x, c.disc.bottom()), disc_colour) << c.w;
        EXPECT_NE(art.pixel(mid_x, c.disc.bottom() + 1), disc_colour) << c.w;
        EXPECT_EQ(art.pixel(c.w - 1, 0), disc_colour) << c.w;  // cut off by the corner
    }
    // Position modulo 4 picks the palette: the fifth card is palette 0 again, the sixth palette 1.
    EXPECT_EQ(card_gradient(380, 196, 4), card_gradient(380, 196, 0));
    EXPECT_EQ(card_gradient(380, 196, 5).pixel(0, 0), qRgb(12, 18, 36));
}

TEST(CardPictures, FadeDarkensTheLowerPartByRow) {
    struct Row {
        int h, y, opacity;
    };
    // Fade starts at row int(0.38 h), where t is a hair below 0 and so 40 + 170 t truncates to 39.
    const Row rows[] = {
        {228, 85, 0}, {228, 86, 39}, {228, 87, 40},   {228, 227, 208},
        {196, 73, 0}, {196, 74, 39}, {196, 195, 208},
    };
    for (const Row& r : rows)
        EXPECT_EQ(fade_opacity(r.h, r.y), r.opacity) << r.h << ", row " << r.y;

    // Over white: round((BG × a + 255 × (255 − a)) / 255), a = 39 and 208.
    const QImage faded = fade_bottom(filled(640, 228, qRgb(255, 255, 255)));
    EXPECT_EQ(faded.pixel(300, 85), qRgba(255, 255, 255, 255));
    EXPECT_EQ(faded.pixel(300, 86), qRgba(217, 218, 218, 255));
    EXPECT_EQ(faded.pixel(0, 227), qRgba(51, 56, 60, 255));
}

TEST(CardPictures, RoundPhotoCutsHardCorners) {
    const QImage photo = round_photo(filled(60, 50, qRgb(70, 80, 90)), 18);
    ASSERT_EQ(photo.format(), QImage::Format_ARGB32);
    struct Point {
        int x, y, alpha;
    };
    // Top row: the arc around (18, 18) with radius 18.5 from pixel centres starts at x = 14.
    const Point points[] = {
        {0, 0, 0},    {59, 0, 0},    {0, 49, 0},    {59, 49, 0}, {13, 0, 0},    {14, 0, 255},
        {45, 0, 255}, {46, 0, 0},    {0, 14, 255},  {0, 13, 0},  {30, 25, 255}, {30, 0, 255},
        {0, 25, 255}, {59, 25, 255}, {30, 49, 255}, {4, 4, 0},   {5, 5, 255},
    };
    for (const Point& p : points)
        EXPECT_EQ(qAlpha(photo.pixel(p.x, p.y)), p.alpha) << p.x << "," << p.y;
    EXPECT_EQ(photo.pixel(30, 25), qRgba(70, 80, 90, 255));
}

TEST(Codec, PngRoundTripAndUndecodableBytes) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 128));
    image.setPixel(2, 1, qRgba(200, 100, 0, 255));
    test::TempDir dir;
    const std::string png = encode_png(image);
    test::write_text(dir / "picture.png", png);
    const std::optional<QImage> back = read_image(dir / "picture.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(to_rgba(*back), image);
    EXPECT_FALSE(decode_image("definitely not a picture"));
    EXPECT_FALSE(read_image(dir / "missing.png"));
}

}  // namespace
}  // namespace quillmar::imaging
