#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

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

// Slices cover the list once, no smaller than asked, and the failure reported is the one a loop
// over the whole list would have met first, whichever slice failed first in time.
TEST(Parallel, SlicesCoverTheListOnceAndTheEarliestFailureIsTheOneThrown) {
    struct Case {
        std::size_t count;
        int workers;
        std::size_t min_slice;
        std::size_t slices;
    };
    for (const Case c : {Case{0, 4, 10, 1}, Case{5, 4, 10, 1}, Case{1000, 4, 256, 3}, Case{1000, 8, 1, 8},
                         Case{7, 8, 1, 7}}) {
        SCOPED_TRACE(c.count);
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<std::size_t> slices{0};
        run_in_slices(c.count, c.workers, c.min_slice, [&](std::size_t begin, std::size_t end) {
            ++slices;
            for (std::size_t i = begin; i < end; ++i)
                ++seen[i];
        });
        EXPECT_EQ(slices, c.slices);
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(seen[i], 1) << i;
    }

    std::atomic<bool> late_failed{false};
    try {
        run_in_slices(400, 4, 100, [&](std::size_t begin, std::size_t) {
            if (begin == 300) {
                late_failed = true;
                throw std::runtime_error("late");
            }
            if (begin == 100) {
                // Fails only after the later slice did (or after a while, should threads be short).
                for (int waited = 0; !late_failed && waited < 5000; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                throw std::runtime_error("early");
            }
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "early");
    }
}

}  // namespace
}  // namespace quillmar
