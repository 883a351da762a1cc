#include "ui/stall_probe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "support/fake_clock.h"

namespace quillmar::ui {
namespace {

using namespace std::chrono_literals;

// A handler that holds the loop shows as the longest stall, blamed on its receiver. The clock
// moves only inside the handlers, so the idle loop in between counts nothing.
TEST(StallProbe, BlamesTheLongestStallsOnWhatHeldTheLoop) {
    QObject slow;
    slow.setObjectName("slow_one");
    QObject quick;
    quick.setObjectName("quick_one");
    test::FakeClock clock;
    StallProbe probe(qApp, clock);
    bool done = false;
    QTimer::singleShot(0, &slow, [&] { clock.advance(150ms); });
    for (int i = 1; i <= 3; ++i)
        QTimer::singleShot(0, &quick, [&clock, i] { clock.advance(std::chrono::milliseconds(i)); });
    QTimer::singleShot(0, &quick, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));

    const auto longest = probe.longest();
    ASSERT_EQ(longest.size(), 3u);
    EXPECT_EQ(longest[0].ms, 150.0);
    EXPECT_NE(longest[0].what.find("slow_one"), std::string::npos) << longest[0].what;
    EXPECT_EQ(longest[1].ms, 3.0);
    EXPECT_NE(longest[1].what.find("quick_one"), std::string::npos) << longest[1].what;
    EXPECT_EQ(longest[2].ms, 2.0);
    const std::string report = probe.report();
    EXPECT_EQ(report.rfind("ui_stall_max_ms: 150\n", 0), 0u) << report;
    EXPECT_NE(report.find("ui_stall_3_ms: 2 ("), std::string::npos) << report;
}

TEST(StallProbe, NothingIsInstalledWithoutTheVariable) {
    qunsetenv("QUILLMAR_STALL_PROBE");
    EXPECT_EQ(StallProbe::install_from_environment(*qApp), nullptr);
}

}  // namespace
}  // namespace quillmar::ui
