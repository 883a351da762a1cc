#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Picture operations for the screens and caches: pure functions on QImage, safe on a worker
// thread (no widgets, no painter fonts). Resampling, blur and enhancement follow PIL's
// definitions, which the cover and card looks were tuned with; on RGB pictures the results
// match PIL's to the bit.
//
// Formats: a picture without alpha comes back as Format_RGB32, one with alpha as
// Format_ARGB32 (straight alpha). Any input format is accepted.
namespace quillmar::imaging {

// The colour of BG: the hero cover's tint and the cards' fade.
inline constexpr QRgb BG_TINT = 0xff050b10;

// The largest picture decoded or built: far above any banner, cover or avatar.
inline constexpr int MAX_IMAGE_SIDE = 16384;
inline constexpr qint64 MAX_IMAGE_PIXELS = 32'000'000;  // within Qt's own 128 MiB decoding limit

// Decoding and encoding. The first frame of a multi-frame picture; nothing when the bytes
// or the file are not a picture Qt can read, or declare a size beyond the limits above.
std::optional<QImage> decode_image(std::string_view bytes);
std::optional<QImage> read_image(const std::filesystem::path& path);
std::string encode_png(const QImage& image);

QImage to_rgb(const QImage& image);   // alpha dropped, not composited
QImage to_rgba(const QImage& image);  // opaque when the source had no alpha

// --- Resampling and filters (PIL semantics) ---

// Lanczos, a = 3, separable; the kernel widens by the downscale factor. Pictures with alpha
// are filtered premultiplied so transparent pixels lend no colour to their neighbours.
QImage resize_lanczos(const QImage& image, int width, int height);

// Gaussian blur whose radius is the standard deviation in pixels; edges extend the border
// pixel. Alpha pictures are blurred premultiplied.
QImage gaussian_blur(const QImage& image, double radius);

// Blend with black (brightness) or with a uniform grey at the picture's rounded mean
// luminance (contrast); factor 1 keeps the picture. Channels are clamped to 0..255, alpha kept.
QImage brightness(const QImage& image, double factor);
QImage contrast(const QImage& image, double factor);
int mean_luminance(const QImage& image);

// A solid layer of `colour` at opacity `alpha` (0..255) composited over the whole picture.
QImage tint(const QImage& image, QRgb colour, int alpha);

// tint(contrast(brightness(image, bright), contrasted), colour, alpha) for an opaque picture,
// to the same pixels, in one pass over it with one table a channel instead of five passes.
QImage graded(const QImage& opaque, double bright, double contrasted, QRgb colour, int alpha);

// --- Crops ---

// Pixels of `rect` outside the picture come back as zero: black, or transparent with alpha.
QImage crop(const QImage& image, const QRect& rect);

// The hero cover's scaling: the aspect ratio kept and w × h covered, each side rounded to the
// nearest pixel and never below the target.
QSize hero_cover_size(const QSize& source, int w, int h);
// Scaled to hero_cover_size with Lanczos, then the centred w × h crop.
QImage cover_scale_crop(const QImage& image, int w, int h);

// The gate background: cover, then blur 1.2 and brightness 1.05 from 400 px wide, contrast
// 1.05, a BG tint at alpha 36. Nothing below 80 px either way or for a null picture.
std::optional<QImage> cover_hero_photo(const QImage& hero, int w, int h);

// Bumped whenever cover_hero_photo draws differently, so that no cover kept or shipped from an
// older recipe is shown.
inline constexpr int HERO_COVER_RECIPE = 1;

// What names a cover of a window of `size` on a screen of `ratio` by this recipe, as the files
// that keep covers begin: "gate-1220x740@1-r1".
std::string hero_cover_label(QSize size, double ratio);

// The covers shipped beside a picture, as "<picture's name without .png>-<label>.png", so that
// the very first start needn't make one: for the window's first size, on the screens most
// players have.
inline constexpr QSize SHIPPED_COVER_SIZE{1220, 740};
inline constexpr double SHIPPED_COVER_RATIOS[] = {1.0, 1.25};

// The card picture's scaling: sizes truncated (at least 1), so a side may fall one pixel short
// and the crop then shows a zero edge, as the cards always have.
QImage cover_crop(const QImage& image, int w, int h);

// The largest centred square; an odd leftover goes to the right and bottom.
QImage crop_centre_square(const QImage& image);

// --- Card pictures ---

// Vertical gradient of the palette chosen by position % 4, with its disc in the top right.
QImage card_gradient(int w, int h, int position);
// The disc's bounding box, both corners inclusive; it runs past the top and right edges.
QRect card_disc_box(int w, int h);

// Opacity (0..255) of the BG line that fade_bottom lays over row y; 0 above the fade.
int fade_opacity(int h, int y);
QImage fade_bottom(const QImage& image);

// Opaque inside the rounded rectangle (0, 0)–(w − 1, h − 1) with corner radius r, fully
// transparent outside; no soft edge.
QImage round_photo(const QImage& image, int radius);

}  // namespace quillmar::imaging
