/*
 * Decides step by step whether a window may close. Each method checks the current state, changes
 * it if the event applies there, and returns the one action the caller must carry out; an event
 * that does not fit the state returns Nothing.
 */
#include "close_flow.h"

namespace lyrvan::fw {

// The new number makes answers to earlier asks stale: once request 2 is out, a late answer to
// request 1 no longer matches.
CloseFlow::Act CloseFlow::ask(CloseClock::time_point now, By by) {
    state_ = State::Flushing;
    by_ = by;
    deadline_ = now + kAnswerLimit;
    return Act{Act::AskPage, ++request_, deadline_};
}

CloseFlow::Act CloseFlow::close() {
    state_ = State::Closed;
    return Act{Act::Close, 0, {}};
}

CloseFlow::Act CloseFlow::close_requested(CloseClock::time_point now, By by, bool page_can_answer) {
    switch (state_) {
        case State::Open:
            return page_can_answer ? ask(now, by) : close();
        case State::Flushing:
            // The deadline stays: a second close never makes the wait longer.
            if (by == By::Signal) by_ = By::Signal;
            return {};
        case State::Choosing:
            // The question is the user's to answer; a signal does not wait for it.
            if (by == By::User) return {};
            // The signal replaces the open question with a fresh ask, now marked Signal, so even
            // an Unsaved answer closes.
            return page_can_answer ? ask(now, by) : close();
        case State::Closed:
            return {};
    }
    return {};
}

CloseFlow::Act CloseFlow::page_answered(std::uint64_t request, Reply reply) {
    if (state_ != State::Flushing || request != request_) return {};
    if (reply == Reply::Saved || by_ == By::Signal) return close();
    state_ = State::Choosing;
    return Act{Act::AskUser, 0, {}};
}

CloseFlow::Act CloseFlow::page_failed(std::uint64_t request) {
    if (state_ != State::Flushing || request != request_) return {};
    return close();
}

CloseFlow::Act CloseFlow::page_gone() {
    if (state_ != State::Flushing) return {};
    return close();
}

CloseFlow::Act CloseFlow::tick(CloseClock::time_point now) {
    if (state_ != State::Flushing || now < deadline_) return {};
    return close();
}

CloseFlow::Act CloseFlow::user_answered(bool close_anyway) {
    // A choice made after a signal has restarted the flush is ignored here.
    if (state_ != State::Choosing) return {};
    if (close_anyway) return close();
    state_ = State::Open;
    return {};
}

}  // namespace lyrvan::fw
