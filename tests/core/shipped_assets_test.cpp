#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <filesystem>
#include <set>

#include "core/imaging.h"
#include "core/json_file.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

fs::path assets_dir() {
    return fs::path(QUILLMAR_TEST_FIXTURES).parent_path().parent_path() / "assets";
}

TEST(ShippedAssets, EveryPictureDecodesAtItsSizeAndStaysSmall) {
    struct Asset {
        const char* name;
        QSize size;
    };
    const Asset assets[] = {
        {"quillmar-hero-v2.png", {1600, 1000}},
        {"quillmar-skyblock-infinity.png", {1600, 1000}},
        {"quillmar-night-expedition.png", {1600, 1000}},
        // Twice the wide card, so the card's crop is an exact halving.
        {"card-infinity-skyblock.png", {1280, 456}},
        {"quillmar-hero-panel.png", {1280, 456}},
        {"quillmar-mark.png", {128, 128}},
        {"quillmar-window.png", {256, 256}},
    };
    for (const Asset& asset : assets) {
        const fs::path path = assets_dir() / asset.name;
        const std::optional<QImage> image = imaging::read_image(path);
        ASSERT_TRUE(image) << asset.name;
        EXPECT_EQ(image->size(), asset.size) << asset.name;
        EXPECT_LT(fs::file_size(path), 600u * 1024) << asset.name;
    }
    EXPECT_TRUE(imaging::read_image(assets_dir() / "quillmar-mark.png")->hasAlphaChannel());
}

TEST(ShippedAssets, IconHoldsEverySizeWindowsAsksFor) {
    const std::optional<std::string> bytes = read_file_bytes(assets_dir() / "quillmar.ico");
    ASSERT_TRUE(bytes);
    QByteArray data = QByteArray::fromStdString(*bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), 8) << reader.errorString().toStdString();
    std::set<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << i;
        EXPECT_EQ(image.width(), image.height());
        sides.insert(image.width());
    }
    EXPECT_EQ(sides, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

}  // namespace
}  // namespace quillmar
