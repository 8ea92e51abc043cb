/*
 * Applies the reload and hang rules to the times it is given, without reading a clock itself.
 */
#include "page_health.h"

namespace lyrvan::fw {

TerminationHistory::Next TerminationHistory::record(HealthClock::time_point now) {
    ends_.push_back(now);
    while (!ends_.empty() && now - ends_.front() >= kLoopWindow) ends_.pop_front();
    // Ends at 0, 30 and 59 s give up; at 0, 30 and 60 s the first has dropped out, so the page
    // reloads.
    return static_cast<int>(ends_.size()) >= kLoopCount ? Next::GiveUp : Next::Reload;
}

PingClock::Act PingClock::tick(HealthClock::time_point now, bool watching) {
    if (!watching) {
        out_ = false;
        return Act::Nothing;
    }
    if (!out_) {
        out_ = true;
        sent_ = now;
        ticks_ = 0;
        return Act::SendPing;
    }
    ++ticks_;
    // The tick that sent the ping is not counted.
    if (ticks_ >= kMinTicks && now - sent_ >= timeout_) {
        out_ = false;
        return Act::Hung;
    }
    return Act::Nothing;
}

}  // namespace lyrvan::fw
