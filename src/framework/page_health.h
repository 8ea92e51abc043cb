// When a window's page is reloaded after its web process ended, when the
// program gives up on it, and when a page that does not answer counts as
// hung. Plain rules on a clock the caller passes in; the GTK side acts.
#pragma once

#include <chrono>
#include <deque>
#include <string_view>

namespace lyrvan::fw {

using HealthClock = std::chrono::steady_clock;

// Terminations of one window's web process. Three within a minute is a
// crash loop: reloading again would only crash again.
class TerminationHistory {
public:
    static constexpr int kLoopCount = 3;
    static constexpr HealthClock::duration kLoopWindow = std::chrono::seconds(60);

    enum class Next { Reload, GiveUp };
    Next record(HealthClock::time_point now);
    // The user asked for another try: earlier terminations no longer count.
    void forgive() { ends_.clear(); }

private:
    std::deque<HealthClock::time_point> ends_;
};

// The native ping of a shown page. One ping is out at a time; the page
// counts as hung when a ping has gone unanswered for `timeout` and for at
// least `kMinTicks` ticks, so that a main thread that was itself blocked
// (its timer did not run) does not blame the page for the wait.
class PingClock {
public:
    static constexpr int kMinTicks = 3;
    explicit PingClock(HealthClock::duration timeout) : timeout_(timeout) {}

    enum class Act { Nothing, SendPing, Hung };
    // Called on every timer tick; `watching` is false while the window is
    // hidden or minimised, the page is loading or a page dialog holds it.
    Act tick(HealthClock::time_point now, bool watching);
    void answered() { out_ = false; }
    // A new page or a new web process: nothing is outstanding.
    void reset() { out_ = false; }
    HealthClock::duration timeout() const { return timeout_; }

private:
    HealthClock::duration timeout_;
    bool out_ = false;
    HealthClock::time_point sent_{};
    int ticks_ = 0;
};

}  // namespace lyrvan::fw
