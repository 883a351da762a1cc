/*
 * Checks how two starts on the same folder settle which one runs. The first claim is held by the
 * returned instance, and the second runs on a thread through second_start() while the test's own
 * thread keeps its event loop turning. The outcomes covered are a first that answers, one that
 * stays silent and one that ends during the wait.
 */
#include "app/launcher_instance.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <future>
#include <thread>

#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Claim = LauncherInstance::Claim;

// Runs a second start's claim on a thread while this thread's event loop serves the first.
Claim second_start(const fs::path& app_dir, std::chrono::milliseconds wait,
                   const std::function<void()>& meanwhile = {}) {
    auto claim = std::async(std::launch::async, [&] { return LauncherInstance::claim(app_dir, wait).first; });
    if (meanwhile)
        meanwhile();
    // Blocking in get() straight away would stop this thread's events, and the first could not
    // answer the request being waited for.
    while (claim.wait_for(10ms) != std::future_status::ready)
        QTest::qWait(10);
    return claim.get();
}

TEST(LauncherInstance, ASecondStartRaisesTheFirstAndLeaves) {
    test::TempDir app;
    auto [first, instance] = LauncherInstance::claim(app.path());
    ASSERT_EQ(first, Claim::first);
    QObject owner;
    int raised = 0;
    instance->answer_requests(&owner, [&] { ++raised; });

    EXPECT_EQ(second_start(app.path(), 10s), Claim::other_raised);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(second_start(app.path(), 10s), Claim::other_raised);
    EXPECT_EQ(raised, 2);
}

TEST(LauncherInstance, AFirstThatDoesNotAnswerIsReported) {
    test::TempDir app;
    auto [first, instance] = LauncherInstance::claim(app.path());
    ASSERT_EQ(first, Claim::first);
    // The instance is held but answer_requests() was never called, so the second start gives up
    // after its 200 ms.
    EXPECT_EQ(second_start(app.path(), 200ms), Claim::other_not_answering);
}

// An update's relaunch starts the new launcher while the old one may still be ending.
TEST(LauncherInstance, AStartWaitsForAnEndingFirstAndTakesOver) {
    test::TempDir app;
    auto claimed = LauncherInstance::claim(app.path());
    ASSERT_EQ(claimed.first, Claim::first);
    const Claim second = second_start(app.path(), 10s, [&] {
        // Keeps the first alive for a while so the second start meets a held claim before the
        // reset releases it.
        std::this_thread::sleep_for(200ms);
        claimed.second.reset();
    });
    EXPECT_EQ(second, Claim::first);
}

}  // namespace
}  // namespace quillmar
