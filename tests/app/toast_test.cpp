/*
 * Checks toasts at two levels. The functions in toast_motion are pure arithmetic for place, slide
 * and hold time, and are compared with exact numbers. The Toaster then runs on a real window,
 * where toast() posts its work to the event loop and show_toast() puts the card up before it
 * returns. Tests that use toast() must therefore let events run before they look for a card.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/toast_motion.h"
#include "app/toaster.h"
#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {
namespace {

TEST(ToastMotion, PlacesTheCardAtTheBottomRight) {
    struct Case {
        QSize natural, window;
        toast_motion::Placement expected;
    };
    // First case: x = 960 - 300 - 22 = 638 and y = 640 - 50 - 22 = 568, with the start 12 below
    // the window's edge at 652. Widths are held between 220 and 400, so 900 becomes 400 and x =
    // 1220 - 400 - 22 = 798.
    const Case cases[] = {
        {{300, 50}, {960, 640}, {300, 638, 568, 652}},
        {{100, 20}, {960, 640}, {220, 718, 574, 652}},  // short: 220 wide, placed as 44 high
        {{900, 80}, {1220, 740}, {400, 798, 638, 752}},
        {{300, 50}, {200, 60}, {300, 22, 22, 72}},  // a tiny window keeps the margin
    };
    for (const auto& c : cases) {
        auto p = toast_motion::place(c.natural, c.window);
        EXPECT_EQ(std::tie(p.width, p.target_x, p.target_y, p.start_y),
                  std::tie(c.expected.width, c.expected.target_x, c.expected.target_y, c.expected.start_y))
            << c.natural.width() << "x" << c.natural.height();
    }
}

TEST(ToastMotion, SlidesEaseAndLandExactly) {
    std::vector<int> in;
    for (int i = 0; i < toast_motion::IN_STEPS; ++i)
        in.push_back(toast_motion::slide_in_y(652, 568, i));
    // The way left shrinks with the square of the steps left: 568 + 84 × (7/8)² = 632.3, cut to
    // 632, and the last step lands on 568 exactly.
    EXPECT_EQ(in, (std::vector<int>{632, 615, 600, 589, 579, 573, 569, 568}));
    std::vector<int> out;
    for (int i = 0; i < toast_motion::OUT_STEPS; ++i)
        out.push_back(toast_motion::slide_out_y(568, 656, i));
    // Leaving is the reverse, slow first: 568 + 88 × (1/7)² = 569.8, cut to 569, up to the full 88
    // at the last step.
    EXPECT_EQ(out, (std::vector<int>{569, 575, 584, 596, 612, 632, 656}));
}

TEST(ToastMotion, HoldTimes) {
    struct Case {
        Tone tone;
        int given_ms, expected_ms;
    };
    // -1 stands for no time given: errors then stay 4200 ms and the other tones 3000, even a value
    // outside the enum. 0 counts as a given time and is not replaced by the default.
    const Case cases[] = {
        {Tone::err, -1, 4200},   {Tone::ok, -1, 3000},   {Tone::warn, -1, 3000},
        {Tone::muted, -1, 3000}, {Tone::info, -1, 3000}, {static_cast<Tone>(99), -1, 3000},
        {Tone::err, 0, 0},       {Tone::ok, 1500, 1500}, {Tone::err, 1500, 1500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toast_motion::hold_ms(c.tone, c.given_ms), c.expected_ms)
            << static_cast<int>(c.tone) << " " << c.given_ms;
}

TEST(ToastText, WhiteSpaceRunsBecomeSingleBlanks) {
    // White space alone comes out empty and not as one blank; at the ends it is dropped
    // altogether.
    EXPECT_EQ(Toaster::normalise("  \n\t "), "");
    EXPECT_EQ(Toaster::normalise("Сервер  недоступен\nпопробуйте позже"),
              "Сервер недоступен попробуйте позже");
}

// The window is declared first because the post and the toaster are built with its address;
// members are destroyed in reverse order, so it also outlives them.
class ToastWindow : public testing::Test {
  protected:
    QWidget window;
    Scheduler scheduler{0.05};
    UiPost post{&window};
    Toaster toaster{&window, scheduler, post};

    void SetUp() override {
        window.resize(960, 640);
        window.show();
    }
    // Empty when there is no card, so a missing toast fails a comparison instead of crashing the
    // test.
    QString shown_text() {
        auto* card = toaster.current();
        return card ? card->findChild<QLabel*>("toast_text")->text() : QString();
    }
};

TEST_F(ToastWindow, ASecondToastReplacesTheFirstAtOnce) {
    toaster.toast("первый");
    // Both calls come before the event loop runs, so the first toast gets no chance to be seen
    // alone.
    toaster.toast("второй", Tone::warn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toaster.current() != nullptr; }));
    EXPECT_EQ(shown_text(), "второй");
    // Counts the children of the window: the first card must be gone, not merely hidden behind the
    // second.
    EXPECT_EQ(window.findChildren<QFrame*>("toast").size(), 1);
    EXPECT_EQ(toaster.current()->property("tone").value<Tone>(), Tone::warn);
}

TEST_F(ToastWindow, TheCardWearsItsTonesColours) {
    for (Tone tone : {Tone::muted, Tone::ok, Tone::warn, Tone::err, Tone::info}) {
        toaster.show_toast("тон", tone, 60000);
        auto* card = toaster.current();
        ASSERT_NE(card, nullptr);
        const auto colors = ui::toast_colors(tone);
        EXPECT_EQ(card->property("tone").value<Tone>(), tone);
        // The #toast selector keeps the border on the card itself; the label inside has its own
        // sheet, checked next.
        EXPECT_EQ(card->styleSheet(), QString("#toast { background: %1; border: 1px solid %2; }")
                                          .arg(ui::text(colors.background), ui::text(colors.border)))
            << static_cast<int>(tone);
        EXPECT_EQ(card->findChild<QLabel*>("toast_text")->styleSheet(),
                  QString("QLabel { background: %1; color: %2; }")
                      .arg(ui::text(colors.background), ui::text(colors.text)))
            << static_cast<int>(tone);
    }
}

TEST_F(ToastWindow, SlidesInRestsAndLeaves) {
    toaster.toast("готово", Tone::ok, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toaster.current() != nullptr; }));
    // A QPointer turns null when its object is deleted, which is how the test sees that the card
    // was destroyed.
    QPointer<QFrame> card = toaster.current();
    const auto placement = toast_motion::place(card->sizeHint(), window.size());
    // The null check keeps a card that leaves early from being dereferenced between two polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card && card->y() == placement.target_y; }));
    EXPECT_EQ(card->x(), placement.target_x);
    EXPECT_EQ(card->width(), placement.width);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, 5000));
    EXPECT_EQ(toaster.current(), nullptr);
}

TEST_F(ToastWindow, AClickSendsTheToastAway) {
    // The hold is far longer than the wait below, so that the click and not the timer takes the
    // card away.
    toaster.toast("нажми меня", Tone::info, 60000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toaster.current() != nullptr; }));
    QPointer<QFrame> card = toaster.current();
    // The click lands on the label, which covers the text, and must still dismiss the whole card.
    QTest::mouseClick(card->findChild<QLabel*>("toast_text"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, 5000));
}

TEST_F(ToastWindow, BlankMessagesShowNothing) {
    toaster.toast(" \n ");
    QCoreApplication::processEvents();  // what the call posted
    EXPECT_EQ(toaster.current(), nullptr);
}

}  // namespace
}  // namespace quillmar
