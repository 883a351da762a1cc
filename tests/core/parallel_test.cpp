#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/parallel.h"
#include "core/user_error.h"

namespace quillmar {
namespace {

std::string text_of(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "not an exception";
    }
}

TEST(Parallel, FinishAllRunsEveryJobAndReportsEachFailure) {
    std::atomic<int> ran{0};
    const auto failures = run_parallel(
        20, 4,
        [&](std::size_t index, std::stop_token) {
            ++ran;
            if (index % 5 == 0)
                throw std::runtime_error("job " + std::to_string(index));
            if (index == 7)
                throw 42;  // not even an exception type: still no std::terminate
        },
        FailurePolicy::finish_all);
    EXPECT_EQ(ran, 20);
    std::vector<std::string> texts;
    for (const auto& failure : failures)
        texts.push_back(std::to_string(failure.index) + " " + text_of(failure.error));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"0 job 0", "10 job 10", "15 job 15", "5 job 5",
                                               "7 not an exception"}));
}

TEST(Parallel, StopAllHandsOutNothingAfterTheFirstFailureAndTellsRunningJobs) {
    std::atomic<int> ran{0};
    std::atomic<bool> second_started{false};
    std::atomic<bool> stopped_seen{false};
    EXPECT_THROW(run_all_or_throw(1000, 2,
                                  [&](std::size_t index, std::stop_token stop) {
                                      ++ran;
                                      if (index == 0) {
                                          while (!second_started)
                                              std::this_thread::yield();
                                          throw UserError("first");
                                      }
                                      // The job running beside the failure hears of it.
                                      second_started = true;
                                      while (!stop.stop_requested())
                                          std::this_thread::yield();
                                      stopped_seen = true;
                                  }),
                 UserError);
    EXPECT_TRUE(stopped_seen);
    EXPECT_EQ(ran, 2) << "nothing handed out after the failure";
}

TEST(Parallel, AnOutsideStopLeavesUndoneJobsAsAFailure) {
    std::stop_source abandon;
    std::atomic<int> ran{0};
    const auto failures = run_parallel(
        100, 1,
        [&](std::size_t index, std::stop_token) {
            ++ran;
            if (index == 2)
                abandon.request_stop();
        },
        FailurePolicy::finish_all, abandon.get_token());
    EXPECT_EQ(ran, 3);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].index, 3u);
    EXPECT_EQ(text_of(failures[0].error), RUN_ABANDONED);

    EXPECT_TRUE(run_parallel(
                    0, 4, [](std::size_t, std::stop_token) {}, FailurePolicy::stop_all)
                    .empty());
}

}  // namespace
}  // namespace quillmar
