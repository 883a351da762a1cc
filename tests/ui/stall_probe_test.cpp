#include "ui/stall_probe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <thread>

namespace quillmar::ui {
namespace {

using namespace std::chrono_literals;

// A handler that holds the loop shows as the longest stall, blamed on its receiver.
TEST(StallProbe, BlamesTheLongestStallsOnWhatHeldTheLoop) {
    QObject slow;
    slow.setObjectName("slow_one");
    QObject quick;
    quick.setObjectName("quick_one");
    StallProbe probe(qApp);
    QTimer::singleShot(0, &slow, [] { std::this_thread::sleep_for(150ms); });
    for (int i = 0; i < 3; ++i)
        QTimer::singleShot(20 * i, &quick, [] { std::this_thread::sleep_for(1ms); });
    QTest::qWait(400);  // idle for the most part

    const auto longest = probe.longest();
    ASSERT_EQ(longest.size(), 3u);
    EXPECT_GE(longest[0].ms, 150.0);
    EXPECT_NE(longest[0].what.find("slow_one"), std::string::npos) << longest[0].what;
    EXPECT_GE(longest[0].ms, longest[1].ms);
    EXPECT_GE(longest[1].ms, longest[2].ms);
    const std::string report = probe.report();
    EXPECT_EQ(report.rfind("ui_stall_max_ms: ", 0), 0u) << report;
    EXPECT_NE(report.find("ui_stall_3_ms: "), std::string::npos) << report;
}

TEST(StallProbe, NothingIsInstalledWithoutTheVariable) {
    qunsetenv("QUILLMAR_STALL_PROBE");
    EXPECT_EQ(StallProbe::install_from_environment(*qApp), nullptr);
}

}  // namespace
}  // namespace quillmar::ui
