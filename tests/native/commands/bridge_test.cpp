// The request proxy through the real bridge, from the program's own page:
// calls run at once on worker threads while the event loop keeps answering.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/probe_runner.h"
#include "loopback_server.h"

namespace {

using lyrvan::testing::LoopbackServer;
using lyrvan::testing::RecordedRequest;
using lyrvan::testing::Reply;
using lyrvan::testing::run_probe;

TEST(Bridge, FiftyFetchesAtOnceWhileTheEventLoopAnswers) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/with-desktop-session.sh)";
    // The fifty answers are held until all fifty have arrived and the page,
    // having had ten platform_info answers meanwhile, asks for their release.
    std::mutex mu;
    std::condition_variable cv;
    int arrived = 0;
    bool released = false;
    LoopbackServer server([&](const RecordedRequest& req) {
        std::unique_lock lock(mu);
        if (req.target == "/release") {
            released = true;
            cv.notify_all();
            return Reply{200, {}, "released"};
        }
        ++arrived;
        cv.notify_all();
        const bool ok = cv.wait_for(lock, std::chrono::seconds(120), [&] { return released && arrived >= 50; });
        return ok ? Reply{200, {}, "slow"} : Reply{504, {}, "never released"};
    });
    const std::string out = run_probe(PROBE, {"LYRVAN_PROBE_MODE=fetch50", "LYRVAN_PROBE_URL=" + server.url("")});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("FETCH50 ok=(\\d+) elapsed=(\\d+) pings=(\\d+) maxPing=([0-9.]+)")))
        << out;
    EXPECT_EQ(m[1], "50") << out;
    // None was answered before all fifty had arrived: every call was in
    // flight at the same time (the release call makes fifty-one).
    EXPECT_EQ(arrived, 50);
    EXPECT_GE(server.max_in_flight(), 50);
    // platform_info kept being answered while all fifty waited on the server.
    EXPECT_GE(std::stoi(m[3]), 10) << out;
    std::printf("fifty held fetches: %s ms in all, %s platform_info answers meanwhile, slowest %s ms\n",
                m[2].str().c_str(), m[3].str().c_str(), m[4].str().c_str());
}

// Closing the window while a request is in flight ends the program cleanly
// whenever the answer comes: before the window has gone, while the program
// shuts down, or never (the shutdown stops the request). Under the sanitiser
// build a worker that reached the freed application would be reported here.
TEST(Bridge, ClosingWhileAFetchIsInFlightEndsCleanly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/with-desktop-session.sh)";
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    int delay_ms = 0;
    LoopbackServer server([&](const RecordedRequest&) {
        std::unique_lock lock(mutex);
        if (delay_ms < 0) cv.wait(lock, [&] { return released; });
        else cv.wait_for(lock, std::chrono::milliseconds(delay_ms), [&] { return released; });
        return Reply{200, {}, "late"};
    });
    for (int d : {0, 10, 50, 200, -1}) {
        SCOPED_TRACE(d < 0 ? std::string("never answered") : "answered after " + std::to_string(d) + " ms");
        {
            std::lock_guard lock(mutex);
            delay_ms = d;
        }
        auto run = lyrvan::testing::run_probe_full(PROBE, {"LYRVAN_PROBE_MODE=closefetch", "LYRVAN_PROBE_URL=" + server.url("")});
        EXPECT_NE(run.out.find("CLOSEFETCH started"), std::string::npos) << run.out;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.out;
        EXPECT_EQ(run.out.find("still running at exit"), std::string::npos) << run.out;
    }
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    cv.notify_all();
}

}  // namespace
