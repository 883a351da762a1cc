#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quillmar {
namespace {

using namespace std::chrono_literals;

// Jobs that hold until released, counting how many run at once.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int inside = 0;
    int most_inside = 0;
    int done = 0;

    void pass() {
        std::unique_lock lock(mutex);
        most_inside = std::max(most_inside, ++inside);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --inside;
        ++done;
        changed.notify_all();
    }
    bool wait_for(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, condition);
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(WorkerPool, NoMoreJobsRunAtOnceThanItHasWorkersAndEveryOneRuns) {
    for (const int workers : {1, 3}) {
        WorkerPool pool(workers);
        Gate gate;
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(pool.post([&gate] { gate.pass(); }));
        ASSERT_TRUE(gate.wait_for([&] { return gate.inside == workers; }));
        EXPECT_EQ(pool.running(), workers);
        EXPECT_EQ(pool.queued(), static_cast<size_t>(12 - workers));
        gate.release();
        ASSERT_TRUE(gate.wait_for([&] { return gate.done == 12; }));
        EXPECT_EQ(gate.most_inside, workers);
        // Its threads leave once the queue is empty: an idle pool holds none.
        for (int wait = 0; wait < 2000 && pool.running() > 0; ++wait)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(pool.running(), 0);
    }
}

TEST(WorkerPool, JobsStartInTheOrderPostedAndAThrowingOneDoesntStopTheRest) {
    WorkerPool pool(1);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> finished{0};
    for (int i = 0; i < 6; ++i)
        pool.post([&, i] {
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            ++finished;
            if (i % 2 == 0)
                throw std::runtime_error("job " + std::to_string(i));
        });
    for (int wait = 0; wait < 2000 && finished < 6; ++wait)
        std::this_thread::sleep_for(10ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(WorkerPool, CopiesShareOneQueueAndOneLimit) {
    WorkerPool pool(2);
    const WorkerPool copy = pool;
    Gate gate;
    for (int i = 0; i < 3; ++i) {
        pool.post([&gate] { gate.pass(); });
        copy.post([&gate] { gate.pass(); });
    }
    ASSERT_TRUE(gate.wait_for([&] { return gate.inside == 2; }));
    EXPECT_EQ(copy.running(), 2);
    EXPECT_EQ(pool.queued(), 4u);
    gate.release();
    ASSERT_TRUE(gate.wait_for([&] { return gate.done == 6; }));
    EXPECT_EQ(gate.most_inside, 2);
}

TEST(WorkerPool, TheIdleHookRunsOnceEachTimeTheQueueDrainsAfterEveryJob) {
    Gate gate;
    std::atomic<int> idle_calls{0};
    std::atomic<int> done_when_idle{-1};
    WorkerPool pool(2, [&] {
        std::lock_guard lock(gate.mutex);
        done_when_idle = gate.done;
        ++idle_calls;
        gate.changed.notify_all();
    });
    for (int i = 0; i < 6; ++i)
        pool.post([&gate] { gate.pass(); });
    ASSERT_TRUE(gate.wait_for([&] { return gate.inside == 2; }));
    EXPECT_EQ(idle_calls, 0);
    gate.release();
    ASSERT_TRUE(gate.wait_for([&] { return idle_calls == 1; }));
    EXPECT_EQ(done_when_idle, 6);

    pool.post([&gate] { gate.pass(); });
    ASSERT_TRUE(gate.wait_for([&] { return idle_calls == 2; }));
    EXPECT_EQ(done_when_idle, 7);
    for (int wait = 0; wait < 2000 && pool.running() > 0; ++wait)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(idle_calls, 2);
}

}  // namespace
}  // namespace quillmar
