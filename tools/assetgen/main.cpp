// quillmar-assetgen [FOLDER [NAME...]]: draws the launcher's pictures (or only the named ones)
// into FOLDER, by default ./assets. Everything is seeded, so a run reproduces the committed
// files byte for byte.
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/imaging.h"
#include "ico.h"
#include "scenes.h"

namespace {

using namespace quillmar::assetgen;
namespace fs = std::filesystem;

bool write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

struct Output {
    std::string name;
    std::function<std::string()> bytes;
};

std::string png(const QImage& image) {
    return quillmar::imaging::encode_png(image);
}

// NSIS reads only uncompressed BMP.
std::string bmp(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return {};
    return bytes.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("assets");
    const std::vector<std::string> only(argv + std::min(argc, 2), argv + argc);
    std::vector<Output> outputs = {
        {"quillmar-hero-v2.png", [] { return png(dusk_valley(1600, 1000, 0x51a7e)); }},
        {"quillmar-hero-panel.png", [] { return png(dusk_valley(1280, 456, 0x9a4e1)); }},
        {"quillmar-skyblock-infinity.png", [] { return png(sky_islands(1600, 1000, 0x5c7b1)); }},
        {"card-infinity-skyblock.png", [] { return png(sky_islands(1280, 456, 0xc4a9d)); }},
        {"quillmar-night-expedition.png", [] { return png(night_hills(1600, 1000, 0x7e3d5)); }},
        {"quillmar-mark.png", [] { return png(brand_mark(128)); }},
        {"quillmar-window.png", [] { return png(brand_mark(256)); }},
        {"installer-finish.bmp", [] { return bmp(installer_panel(328, 628, 0x51a7e)); }},
        {"quillmar.ico",
         [] {
             std::vector<QImage> sizes;  // every size Windows asks for, 100 % to 250 %
             for (int side : {16, 20, 24, 32, 40, 48, 64, 256})
                 sizes.push_back(brand_mark(side));
             return ico_file(sizes);
         }},
    };
    // The gate's covers of the hero, made by the launcher's own recipe at the window's first size.
    for (double ratio : quillmar::imaging::SHIPPED_COVER_RATIOS)
        outputs.push_back(
            {"quillmar-hero-v2-" +
                 quillmar::imaging::hero_cover_label(quillmar::imaging::SHIPPED_COVER_SIZE, ratio) + ".png",
             [ratio] {
                 const QSize size = quillmar::imaging::SHIPPED_COVER_SIZE;
                 const auto cover = quillmar::imaging::cover_hero_photo(dusk_valley(1600, 1000, 0x51a7e),
                                                                        qRound(size.width() * ratio),
                                                                        qRound(size.height() * ratio));
                 return cover ? png(*cover) : std::string();
             }});
    fs::create_directories(folder);
    int failures = 0;
    for (const Output& output : outputs) {
        if (!only.empty() && std::find(only.begin(), only.end(), output.name) == only.end())
            continue;
        std::string bytes;
        try {
            bytes = output.bytes();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", output.name.c_str(), error.what());
        }
        if (bytes.empty() || !write_bytes(folder / output.name, bytes)) {
            std::fprintf(stderr, "could not write %s\n", output.name.c_str());
            ++failures;
            continue;
        }
        std::printf("%-34s %7zu bytes\n", output.name.c_str(), bytes.size());
    }
    return failures == 0 ? 0 : 1;
}
