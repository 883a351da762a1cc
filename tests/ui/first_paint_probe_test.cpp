/*
 * Checks when a window's first paint is stamped into a file and what the stamp holds. One window
 * is taken through hidden, shown, repainted and shown again while the test looks for the file.
 * Without the environment variable no probe may come into being at all.
 */
#include "ui/first_paint_probe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <regex>

#include "support/temp_dir.h"

namespace quillmar::ui {
namespace {

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The stamp is one line of the steady clock, written once the window has painted and only then.
TEST(FirstPaintProbe, WritesTheSteadyClockOnceAfterTheFirstPaint) {
    test::TempDir dir;
    const auto stamp = dir / "first-paint";
    QWidget window;
    window.resize(200, 100);
    new FirstPaintProbe(window, stamp.string());
    QTest::qWait(50);
    EXPECT_FALSE(std::filesystem::exists(stamp)) << "a window that isn't shown has painted nothing";

    // Read before show(), so it is a lower bound that the paint can't come before.
    const std::int64_t before = steady_ns();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(stamp); }, 5000));
    const std::int64_t after = steady_ns();
    const std::string text = test::read_text(stamp);
    // Has to hold before stoll, which throws on text that doesn't start with a number.
    ASSERT_TRUE(std::regex_match(text, std::regex("[0-9]+\n"))) << text;
    const std::int64_t written = std::stoll(text);
    EXPECT_GE(written, before) << "another process reads the stamp against its own steady clock";
    EXPECT_LE(written, after);

    // With the first stamp deleted, a file found at the end can only come from a later paint.
    std::filesystem::remove(stamp);
    window.repaint();
    window.hide();
    window.show();
    QTest::qWait(100);
    EXPECT_FALSE(std::filesystem::exists(stamp)) << "later paints write nothing";
}

TEST(FirstPaintProbe, NothingIsInstalledWithoutTheVariable) {
    qunsetenv("QUILLMAR_FIRST_PAINT");
    QWidget window;
    EXPECT_EQ(FirstPaintProbe::install_from_environment(window), nullptr);
    EXPECT_TRUE(window.children().isEmpty());
}

}  // namespace
}  // namespace quillmar::ui
