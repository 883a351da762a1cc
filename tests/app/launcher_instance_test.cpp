#include "app/launcher_instance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Two starts at the same moment: the second asks before the first has a window, and is told
// the first is coming up rather than left to report a launcher that doesn't answer.
TEST(LauncherInstance, ARequestMadeBeforeTheFirstAnswersIsAnswered) {
    test::TempDir app;
    auto claimed = LauncherInstance::claim(app.path());
    ASSERT_EQ(claimed.first, Claim::first);
    std::optional<LauncherInstance>& instance = claimed.second;
    QObject owner;
    int raised = 0;
    const Claim second = second_start(app.path(), 10s, [&] {
        std::this_thread::sleep_for(300ms);  // the request is on disk by now
        instance->answer_requests(&owner, [&] { ++raised; });
    });
    EXPECT_EQ(second, Claim::other_raised);
    EXPECT_EQ(raised, 1);
}

// What else may lie under the two names: none of it stops a start or hangs it.
TEST(LauncherInstance, OddFilesUnderItsNamesNeitherHangNorEndTheStart) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a dangling link as the lock",
         [](const fs::path& dir) { fs::create_symlink(dir / "gone", dir / INSTANCE_LOCK_NAME); }},
        {"a link as the lock to a file elsewhere",
         [](const fs::path& dir) {
             test::write_text(dir / "elsewhere", "keep");
             fs::create_symlink(dir / "elsewhere", dir / INSTANCE_LOCK_NAME);
         }},
        {"a FIFO as the request",
         [](const fs::path& dir) { ::mkfifo((dir / INSTANCE_REQUEST_NAME).c_str(), 0600); }},
        {"a link as the request",
         [](const fs::path& dir) { fs::create_symlink(dir / "gone", dir / INSTANCE_REQUEST_NAME); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir app;
        c.make(app.path());
        auto claiming = std::async(std::launch::async, [&] { return LauncherInstance::claim(app.path()); });
        ASSERT_EQ(claiming.wait_for(10s), std::future_status::ready) << "the start hangs";
        auto [first, instance] = claiming.get();
        ASSERT_EQ(first, Claim::first);
        EXPECT_FALSE(platform::FileLock::try_acquire(app / INSTANCE_LOCK_NAME)) << "the lock isn't held";
        if (fs::exists(app / "elsewhere")) {
            EXPECT_EQ(test::read_text(app / "elsewhere"), "keep");
        }
        QObject owner;
        int raised = 0;
        instance->answer_requests(&owner, [&] { ++raised; });
        EXPECT_EQ(second_start(app.path(), 10s), Claim::other_raised);
        EXPECT_EQ(raised, 1);
    }
}

}  // namespace
}  // namespace quillmar
