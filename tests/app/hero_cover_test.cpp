#include "app/hero_cover.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "support/temp_dir.h"

namespace quillmar {
namespace {

// A window dragged to a new size many times before the first cover is ready must not start a
// full-window build for every size: one runs, and the newest size is built next.
TEST(HeroCoverBuilds, SizesAskedForDuringABuildAreCoalescedIntoTheNewest) {
    test::TempDir dir;
    const QString hero = QString::fromStdString((dir / "hero.png").string());
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 60));
    ASSERT_TRUE(picture.save(hero));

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

}  // namespace
}  // namespace quillmar
