/*
 * Checks which thread each half of a detached job runs on and when its fallback is called. The
 * first test pairs two runners with three kinds of throw, six pairings in all, and lets each
 * fallback report its thread through a promise. The second turns the roles round: the job fulfils
 * the promise and the fallback only raises a flag.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "ui/detached.h"

namespace quillmar::ui {
namespace {

// Whatever a screen's worker throws ends in its fallback, never in std::terminate.
TEST(Detached, AJobThatThrowsEndsInItsFallback) {
    // An int isn't derived from std::exception, so a handler for that type alone would let the
    // third job through.
    const std::function<void()> throwing[] = {
        [] { throw std::out_of_range("basic_string::substr"); },
        [] { throw std::bad_alloc(); },
        [] { throw 7; },
    };
    const WorkerPool pool(1);
    using Runner = std::function<void(std::function<void()>, std::function<void()>)>;
    const Runner runners[] = {
        [](auto job, auto fallback) { run_detached("test", job, fallback); },
        [&pool](auto job, auto fallback) { run_pooled(pool, "test", job, fallback); },
    };
    for (const auto& runner : runners) {
        for (const auto& job : throwing) {
            // A promise takes a single value, so each pairing needs one of its own.
            std::promise<std::thread::id> fell_back;
            auto done = fell_back.get_future();
            runner(job, [&fell_back] { fell_back.set_value(std::this_thread::get_id()); });
            ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
            EXPECT_NE(done.get(), std::this_thread::get_id()) << "on the worker's thread";
        }
    }
}

TEST(Detached, AJobThatSucceedsRunsOnItsOwnThreadWithoutTheFallback) {
    std::promise<std::thread::id> ran;
    auto done = ran.get_future();
    bool fallback_ran = false;
    run_detached(
        "test", [&ran] { ran.set_value(std::this_thread::get_id()); },
        [&fallback_ran] { fallback_ran = true; });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(done.get(), std::this_thread::get_id());
    EXPECT_FALSE(fallback_ran);
}

}  // namespace
}  // namespace quillmar::ui
