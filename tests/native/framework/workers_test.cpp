// Workers end when the shutdown asks them to, and nothing new starts after.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "framework/workers.h"

using namespace lyrvan::fw;
using namespace std::chrono_literals;

namespace {
// A gate the test opens by hand.
struct Latch {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    void release() {
        // The flag changes under the mutex, so a waiter cannot miss the wake between its check and
        // its sleep. It stays set, so later waits return at once.
        std::lock_guard l(mu);
        open = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock l(mu);
        cv.wait(l, [&] { return open; });
    }
};
}  // namespace

TEST(WorkerGroup, StopWakesWaitingTasksAndWaitsForThem) {
    WorkerGroup group;
    Latch started;
    std::atomic<int> ended{0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(group.spawn([&](std::stop_token stop) {
            // Each task has its own mutex and condition variable and a predicate that is never
            // true, so only the stop token can end the wait.
            std::mutex mu;
            std::condition_variable_any cv;
            std::unique_lock l(mu);
            started.release();
            cv.wait(l, stop, [] { return false; });  // until asked to stop
            ++ended;
        }));
    }
    // One task is enough to open the latch; the other two may not have reached their wait yet, and
    // must still be counted below.
    started.wait();
    EXPECT_TRUE(group.stop(10s));
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(group.running(), 0);

    bool ran = false;
    EXPECT_FALSE(group.spawn([&](std::stop_token) { ran = true; }));
    EXPECT_FALSE(ran) << "nothing starts once the group has stopped";
}

TEST(WorkerGroup, ATaskThatIgnoresTheStopIsReportedNotWaitedForWithoutEnd) {
    Latch release, started;
    auto group = std::make_unique<WorkerGroup>();
    group->spawn([&](std::stop_token) {
        started.release();
        release.wait();
    });
    started.wait();
    EXPECT_FALSE(group->stop(20ms));
    EXPECT_EQ(group->running(), 1);
    // The task uses latches on this stack frame, so it has to finish before the test returns; the
    // second stop waits for that.
    release.release();
    EXPECT_TRUE(group->stop(10s));
}
