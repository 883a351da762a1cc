#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include "app/hero_canvas.h"
#include "app/launcher_fixture.h"
#include "core/constants.h"
#include "servers/ui/server_card.h"
#include "ui/window_fit.h"

namespace quillmar {
namespace {

TEST(FitWindow, TheWishedSizeOrTheScreensFreeAreaWhicheverIsSmaller) {
    struct Case {
        QRect available;
        QMargins frame;
        QRect geometry;
        QSize minimum;
    };
    const QSize wished(1220, 740), least(960, 640);
    const Case cases[] = {
        // Full HD less a 40 px taskbar: the wished size, centred.
        {{0, 0, 1920, 1040}, {8, 32, 8, 8}, {350, 162, 1220, 740}, least},
        // 1920 × 1080 at 150 %: 1280 × 720 logical, 680 free under the title bar.
        {{0, 0, 1280, 680}, {8, 32, 8, 8}, {30, 32, 1220, 640}, least},
        // 1366 × 768 at 125 %: narrower than wished, and lower than the minimum.
        {{0, 0, 1093, 574}, {8, 32, 8, 8}, {8, 32, 1077, 534}, {960, 534}},
        // A second screen to the right keeps the window on it.
        {{1920, 0, 2560, 1400}, {}, {2590, 330, 1220, 740}, least},
    };
    for (const Case& c : cases) {
        const ui::WindowFit fit = ui::fit_window(c.available, c.frame, wished, least);
        EXPECT_EQ(fit.geometry, c.geometry) << c.available.width() << "x" << c.available.height();
        EXPECT_EQ(fit.minimum, c.minimum);
        EXPECT_TRUE(c.available.contains(fit.geometry.marginsAdded(c.frame)));
    }
}

// Run once on the common desktop here and, by ctest, on each screen and scale the launcher
// is tried on (QUILLMAR_TEST_SCREEN, QT_SCALE_FACTOR).
class WindowFit : public test::LauncherTest {
  protected:
    // Every button shown lies inside the window and the screen, after scrolling to it where the
    // screen is smaller than the window's content.
    void expect_buttons_inside(const char* screen_name) {
        QTest::qWait(50);
        QWidget* window = launcher->root();
        const QRect free = window->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(window->frameGeometry()))
            << screen_name << ": window " << rect_text(window->frameGeometry()) << " on " << rect_text(free);
        int seen = 0;
        QList<QPointer<QWidget>> shown;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if ((qobject_cast<QAbstractButton*>(widget) || dynamic_cast<ServerCard*>(widget)) &&
                widget->isVisibleTo(window) && widget->window() == window)
                shown << widget;
        for (const QPointer<QWidget>& button : shown) {
            if (!button)
                continue;
            ++seen;
            if (!unclipped(button))
                for (QWidget* up = button->parentWidget(); up; up = up->parentWidget())
                    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                        scroll->ensureWidgetVisible(button, 0, 0);
                        QTest::qWait(10);
                    }
            ASSERT_TRUE(button) << screen_name << ": the screen was rebuilt while looked at";
            auto* as_button = qobject_cast<QAbstractButton*>(button.data());
            EXPECT_TRUE(unclipped(button))
                << screen_name << ": \"" << (as_button ? as_button->text().toStdString() : "card") << "\" ("
                << button->objectName().toStdString() << ") at "
                << rect_text(QRect(button->mapToGlobal(QPoint()), button->size()));
        }
        EXPECT_GT(seen, 0) << screen_name;
    }
    // Not cut by any widget it sits in, nor by the window or the screen.
    static bool unclipped(QWidget* widget) {
        const QRect global(widget->mapToGlobal(QPoint()), widget->size());
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (!QRect(up->mapToGlobal(QPoint()), up->size()).contains(global))
                return false;
        return widget->screen()->availableGeometry().contains(global);
    }
    static std::string rect_text(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    }
};

TEST_F(WindowFit, EveryButtonOfEveryScreenIsInsideTheWindowAndTheScreen) {
    start();
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    const QSize screen = launcher->root()->screen()->availableGeometry().size();
    if (screen.width() >= WINDOW_WIDTH + 16 && screen.height() >= WINDOW_HEIGHT + 40) {
        EXPECT_EQ(launcher->root()->size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
    }
    expect_buttons_inside("login");
    // The gate's cover too is made in the screen's pixels.
    auto* canvas = launcher->root()->findChild<HeroCanvas*>("hero_canvas");
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->hero_photo().isNull(); }, 30000));
    EXPECT_EQ(canvas->hero_photo().size(), canvas->size() * canvas->devicePixelRatioF());
    EXPECT_EQ(canvas->hero_photo().devicePixelRatio(), canvas->devicePixelRatioF());
    launcher->show_connection_gate();
    expect_buttons_inside("connection");

    launcher.reset();
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(4));
    expect_buttons_inside("play");
    // Where both bars show, the square between them is as dark as the bars, not the system's grey.
    auto* scroll = launcher->root()->findChild<QScrollArea*>("root_scroll");
    ASSERT_TRUE(scroll);
    if (scroll->horizontalScrollBar()->isVisible() && scroll->verticalScrollBar()->isVisible()) {
        const QImage drawn = scroll->grab().toImage();
        const QColor corner = drawn.pixelColor(drawn.width() - 2, drawn.height() - 2);
        EXPECT_LT(corner.lightness(), 40) << corner.name().toStdString();
    }
    // The mark is drawn in the screen's pixels, not blown up from 1×.
    auto* mark = launcher->root()->findChild<QLabel*>("brand_mark");
    ASSERT_TRUE(mark);
    const qreal ratio = launcher->root()->devicePixelRatioF();
    EXPECT_EQ(mark->pixmap().size(), QSize(qRound(30 * ratio), qRound(30 * ratio)));
    EXPECT_EQ(mark->pixmap().devicePixelRatio(), ratio);
    for (ServerCard* card : cards()) {
        EXPECT_EQ(card->picture().size(), card->size() * ratio) << "card " << card->width();
        EXPECT_EQ(card->picture().devicePixelRatio(), ratio);
    }
    launcher->show_settings();
    QTest::qWait(100);
    expect_buttons_inside("settings");
    // The report, however long for the screen, keeps its buttons on it: its text scrolls instead.
    for (auto* button : launcher->root()->findChildren<QPushButton*>())
        if (button->text() == "Диагностика ПК")
            QTest::mouseClick(button, Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (box = launcher->root()->findChild<QMessageBox*>("diagnostics_box")); },
                        test::UI_WAIT_MS));
    QTest::qWait(50);
    const QRect free = box->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(box->frameGeometry())) << "box " << rect_text(box->frameGeometry());
    for (QAbstractButton* button : box->buttons())
        EXPECT_TRUE(free.contains(QRect(button->mapToGlobal(QPoint()), button->size())))
            << button->text().toStdString() << " at "
            << rect_text(QRect(button->mapToGlobal(QPoint()), button->size()));
    box->close();
    launcher->show_play();
    ASSERT_TRUE(wait_cards(4));
    QTest::mouseClick(cards()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher->root()->findChild<QWidget*>("server_dialog"); }));
    expect_buttons_inside("server dialog");
    auto* strip = launcher->root()->findChild<QLabel*>("dialog_picture");
    ASSERT_TRUE(strip);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !strip->pixmap().isNull(); }, 30000));
    EXPECT_EQ(strip->pixmap().size(), strip->size() * ratio);
    EXPECT_EQ(strip->pixmap().devicePixelRatio(), ratio);
}

// Moved to a screen of another pixel ratio, the window makes its pictures again in that
// screen's pixels: the gates' cover, the mark, the avatar, the cards and an open dialog's strip.
class ScreenChange : public test::LauncherTest {
  protected:
    // The test screen of the other ratio than the window's.
    QScreen* other_screen() {
        const qreal now = launcher->root()->devicePixelRatioF();
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->devicePixelRatio() != now)
                return screen;
        return nullptr;
    }
    // Whether the picture is made for the window's ratio now, at this logical size.
    bool sharp(const QImage& picture, QSize logical) {
        const qreal ratio = launcher->root()->devicePixelRatioF();
        return picture.devicePixelRatio() == ratio && picture.size() == logical * ratio;
    }
    void move_to(QScreen* screen) {
        ASSERT_TRUE(screen);
        const qreal before = launcher->root()->devicePixelRatioF();
        launcher->root()->windowHandle()->setScreen(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launcher->root()->devicePixelRatioF() != before; }));
    }
};

TEST_F(ScreenChange, PicturesAreMadeAgainInTheNewScreensPixels) {
    start();
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    auto* canvas = launcher->root()->findChild<HeroCanvas*>("hero_canvas");
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sharp(canvas->hero_photo(), canvas->size()); }, 30000));
    QScreen* first = launcher->root()->screen();
    move_to(other_screen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sharp(canvas->hero_photo(), canvas->size()); }, 30000))
        << "the cover is of ratio " << canvas->hero_photo().devicePixelRatio();

    launcher.reset();
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(4));
    const auto cards_sharp = [&] {
        for (ServerCard* card : cards())
            if (!sharp(card->picture(), card->size()))
                return false;
        return true;
    };
    const auto mark_sharp = [&] {
        auto* mark = launcher->root()->findChild<QLabel*>("brand_mark");
        return mark && sharp(mark->pixmap().toImage(), QSize(30, 30));
    };
    const auto avatar_sharp = [&] {
        auto* avatar = launcher->root()->findChild<QLabel*>("avatar_picture");
        return avatar && avatar->isVisible() && sharp(avatar->pixmap().toImage(), QSize(30, 30));
    };
    ASSERT_TRUE(QTest::qWaitFor(cards_sharp, 30000));
    ASSERT_TRUE(mark_sharp());
    ASSERT_TRUE(QTest::qWaitFor(avatar_sharp, 30000));
    move_to(other_screen());
    EXPECT_TRUE(QTest::qWaitFor(cards_sharp, 30000));
    EXPECT_TRUE(mark_sharp());
    EXPECT_TRUE(QTest::qWaitFor(avatar_sharp, 30000));

    QTest::mouseClick(cards()[0], Qt::LeftButton);
    auto* strip = static_cast<QLabel*>(nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return strip = launcher->root()->findChild<QLabel*>("dialog_picture"); }));
    const auto strip_sharp = [&] { return sharp(strip->pixmap().toImage(), strip->size()); };
    ASSERT_TRUE(QTest::qWaitFor(strip_sharp, 30000));
    move_to(first);
    EXPECT_TRUE(QTest::qWaitFor(strip_sharp, 30000));
    EXPECT_TRUE(QTest::qWaitFor(cards_sharp, 30000)) << "the cards under the dialog too";
}

}  // namespace
}  // namespace quillmar
