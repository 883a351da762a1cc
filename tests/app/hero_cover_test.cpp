#include "app/hero_cover.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <future>

#include "app/hero_canvas.h"
#include "core/imaging.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

// A plain photo of the given size saved in `dir`; its path, or "" when it couldn't be saved.
QString hero_file(const test::TempDir& dir, int width, int height) {
    const QString path = QString::fromStdString((dir / "hero.png").string());
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 60));
    return picture.save(path) ? path : QString();
}

// A window dragged to a new size many times before the first cover is ready must not start a
// full-window build for every size: one runs, and the newest size is built next.
TEST(HeroCoverBuilds, SizesAskedForDuringABuildAreCoalescedIntoTheNewest) {
    test::TempDir dir;
    const QString hero = hero_file(dir, 1200, 800);
    ASSERT_FALSE(hero.isEmpty());

    QWidget target;
    HeroCover cover(hero, UiPost(&target), WorkerPool(2));
    std::vector<QSize> delivered;
    for (int step = 0; step < 30; ++step) {
        const QSize size(400 + step * 10, 300 + step * 5);
        EXPECT_FALSE(cover.cover(size, [&](QSize built, QImage image) {
            EXPECT_EQ(image.size(), built);
            delivered.push_back(built);
        }));
    }
    const QSize last(400 + 29 * 10, 300 + 29 * 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 60000));
    EXPECT_EQ(delivered, std::vector<QSize>{last});
    EXPECT_LE(cover.builds_started(), 3);
    auto ready = cover.cover(last, [](QSize, QImage) { ADD_FAILURE() << "built again"; });
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->size(), last);
}

// The shell can follow a gate before the gate's cover is done: the late cover still reaches
// those waiting, but the memory doesn't keep it for a gate that is gone.
TEST(HeroCoverBuilds, ACoverFinishedAfterForgetIsNotKept) {
    test::TempDir dir;
    const QString hero = hero_file(dir, 1200, 800);
    ASSERT_FALSE(hero.isEmpty());

    QWidget target;
    const WorkerPool pool(1);
    std::promise<void> release;
    pool.post([released = release.get_future().share()] { released.wait(); });  // the build waits its turn
    HeroCover cover(hero, UiPost(&target), pool);
    const QSize size(500, 300);
    bool delivered = false;
    EXPECT_FALSE(cover.cover(size, [&](QSize, QImage) { delivered = true; }));
    cover.forget();
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 60000));
    EXPECT_FALSE(cover.cached(size));
}

// The first frame of a cold start comes before the cover: a build started earlier takes the
// machine from it. A canvas shown later (the next gate) takes the finished cover at once.
TEST(HeroCoverBuilds, TheFirstBuildWaitsForTheFirstFrameAndLaterCanvasesTakeItAtOnce) {
    test::TempDir dir;
    const QString hero = hero_file(dir, 900, 600);
    ASSERT_FALSE(hero.isEmpty());

    QWidget window;
    window.resize(500, 400);
    HeroCover cover(hero, UiPost(&window), WorkerPool(2));
    auto* first = new HeroCanvas(&window, cover);
    first->resize(500, 400);
    first->paint_hero_cover();
    EXPECT_EQ(cover.builds_started(), 0) << "nothing painted yet";

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->hero_photo().isNull(); }, 60000));
    EXPECT_EQ(cover.builds_started(), 1);

    auto* next = new HeroCanvas(&window, cover);
    next->resize(500, 400);
    next->paint_hero_cover();
    EXPECT_EQ(next->hero_size(), QSize(500, 400)) << "the finished cover, before any paint";
    EXPECT_EQ(cover.builds_started(), 1);
}

// A later start reads the cover it kept instead of building it; the cache is keyed on the
// picture, so a changed picture is built afresh, and only the newest cover is kept.
TEST(HeroCoverBuilds, ALaterStartReadsTheKeptCoverAndAChangedPictureIsBuiltAfresh) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    // Uncompressed: two pictures of one size are files of one length.
    const QString hero = QString::fromStdString((dir / "hero.bmp").string());
    const auto save = [&](QRgb colour) {
        QImage picture(1200, 800, QImage::Format_RGB32);
        picture.fill(colour);
        return picture.save(hero, "BMP");
    };
    ASSERT_TRUE(save(qRgb(40, 90, 60)));
    const fs::path kept = dir / "covers";
    const QSize size(640, 400);
    const auto kept_names = [&] {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(kept, error); !error && it != fs::directory_iterator();
             it.increment(error))
            if (it->path().filename().string().starts_with("gate-"))
                names.push_back(it->path().filename().string());
        return names;
    };
    // A start ends once its cover is shown and kept, the cover of this very picture alone.
    const auto one_start = [&] {
        QWidget target;
        HeroCover cover(hero, UiPost(&target), WorkerPool(2), kept);
        std::optional<QImage> delivered;
        cover.cover(size, [&](QSize, QImage image) { delivered = image; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
        const std::string stamp =
            "-" + std::to_string(QFileInfo(hero).lastModified().toMSecsSinceEpoch()) + ".png";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto names = kept_names();
                return names.size() == 1 && names.front().ends_with(stamp);
            },
            60000));
        return delivered.value_or(QImage());
    };
    const auto middle = [&](const QImage& image) { return image.pixel(size.width() / 2, size.height() / 2); };
    const QImage first = one_start();
    ASSERT_EQ(first.size(), size);

    // Other pixels under the same length and time: only a cover read from the disk looks as before.
    const auto when = fs::last_write_time(dir / "hero.bmp");
    ASSERT_TRUE(save(qRgb(200, 40, 40)));
    fs::last_write_time(dir / "hero.bmp", when);
    EXPECT_EQ(middle(one_start()), middle(first)) << "the cover was built again";

    fs::last_write_time(dir / "hero.bmp", when + std::chrono::hours(1));
    EXPECT_NE(middle(one_start()), middle(first)) << "the cover of the old picture was shown";
}

// The covers shipped beside the program's picture are what its recipe makes of that picture, to
// the pixel, and a first start takes them instead of making its own.
TEST(HeroCoverBuilds, TheShippedCoversAreTheRecipesAndAFirstStartTakesThem) {
    const QString picture = QUILLMAR_SOURCE_DIR "/assets/quillmar-hero-v2.png";
    const QImage photo(picture);
    ASSERT_FALSE(photo.isNull());
    for (double ratio : imaging::SHIPPED_COVER_RATIOS) {
        const QSize size = imaging::SHIPPED_COVER_SIZE;
        const QString shipped = picture.chopped(4) + "-" +
                                QString::fromStdString(imaging::hero_cover_label(size, ratio)) + ".png";
        const QImage expected =
            imaging::cover_hero_photo(photo, qRound(size.width() * ratio), qRound(size.height() * ratio))
                .value_or(QImage());
        EXPECT_EQ(QImage(shipped).convertToFormat(QImage::Format_RGB32), expected)
            << shipped.toStdString() << ": run scripts/assets after changing the picture or the recipe";
    }

    // Beside a picture of another colour, the shipped file is what shows: nothing is built.
    test::TempDir dir;
    const QString hero = hero_file(dir, 1600, 1000);
    ASSERT_FALSE(hero.isEmpty());
    const QSize size = imaging::SHIPPED_COVER_SIZE;
    QImage marked(size, QImage::Format_RGB32);
    marked.fill(qRgb(200, 10, 10));
    ASSERT_TRUE(marked.save(hero.chopped(4) + "-" +
                            QString::fromStdString(imaging::hero_cover_label(size, 1.0)) + ".png"));
    QWidget target;
    HeroCover cover(hero, UiPost(&target), WorkerPool(1), dir / "covers");
    std::optional<QImage> delivered;
    cover.cover(size, [&](QSize, QImage image) { delivered = image; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
    EXPECT_EQ(delivered->pixel(10, 10), qRgb(200, 10, 10));
    // Another size has none shipped, and is made from the picture.
    delivered.reset();
    cover.cover(QSize(1000, 700), [&](QSize, QImage image) { delivered = image; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
    EXPECT_NE(delivered->pixel(10, 10), qRgb(200, 10, 10));
}

// On a scaled screen the cover is made in the screen's pixels and says so, whether built, kept
// in memory or read back from the disk; a cover of another ratio is never handed out.
TEST(HeroCoverBuilds, TheCoverIsMadeAtTheScreensRatioAndNeverOfAnotherOne) {
    test::TempDir dir;
    const QString hero = hero_file(dir, 1200, 800);
    ASSERT_FALSE(hero.isEmpty());
    const std::filesystem::path kept = dir / "covers";
    const QSize size(500, 300);
    const auto wait_cover = [&](HeroCover& cover, qreal ratio) {
        std::optional<QImage> delivered;
        if (auto ready = cover.cover(
                size, [&](QSize, QImage image) { delivered = image; }, ratio))
            return *ready;
        EXPECT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
        return delivered.value_or(QImage());
    };
    struct Case {
        qreal ratio;
        QSize pixels;
    };
    for (const Case& c : {Case{1.0, {500, 300}}, Case{1.5, {750, 450}}, Case{2.0, {1000, 600}}}) {
        QWidget target;
        HeroCover cover(hero, UiPost(&target), WorkerPool(2), kept);
        // the one before was of another ratio: it is not taken from the disk or the memory
        for (const bool from_disk : {false, true}) {
            const QImage image = wait_cover(cover, c.ratio);
            EXPECT_EQ(image.size(), c.pixels) << c.ratio << (from_disk ? " again" : "");
            EXPECT_EQ(image.devicePixelRatio(), c.ratio);
            if (!from_disk) {
                cover.forget();
                // built again from the kept file, which must give the same ratio back
                const std::string mark = "@" + QString::number(c.ratio).toStdString() + "-";
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        std::error_code error;
                        for (std::filesystem::directory_iterator it(kept, error);
                             !error && it != std::filesystem::directory_iterator(); it.increment(error))
                            if (it->path().filename().string().find(mark) != std::string::npos)
                                return true;
                        return false;
                    },
                    60000));
            }
        }
        EXPECT_FALSE(cover.cached(size, c.ratio == 1.0 ? 2.0 : 1.0)) << c.ratio;
    }
}

}  // namespace
}  // namespace quillmar
