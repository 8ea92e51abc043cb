// When a window of the program's own page may close. Before it goes, its
// page is asked to send every edit still waiting; the window closes once the
// page answers that nothing is left unsaved, or when the page cannot answer
// (no page of ours, a dead web process, no answer within kAnswerLimit).
// When the page says writes could not be sent, a close by the user waits for
// the user's choice; a close by a signal does not ask and closes.
//
// Plain rules on a clock the caller passes in; the GTK side asks the page,
// keeps the timer, shows the question and destroys the window.
#pragma once

#include <chrono>
#include <cstdint>

namespace lyrvan::fw {

using CloseClock = std::chrono::steady_clock;

class CloseFlow {
public:
    // However the page behaves, a close never waits longer than this for it.
    static constexpr CloseClock::duration kAnswerLimit = std::chrono::seconds(5);

    // Who closes: the user (the window manager's close, Alt+F4, the page's
    // own close) or the program being asked to end (SIGTERM, SIGINT).
    enum class By { User, Signal };
    // The page's answer: everything it had waiting was written, or something
    // could not be.
    enum class Reply { Saved, Unsaved };

    enum class State {
        Open,       // nothing asked
        Flushing,   // the page was asked and has not answered yet
        Choosing,   // the user is asked whether to close with changes unsaved
        Closed,     // the window goes; nothing happens any more
    };

    struct Act {
        enum Kind {
            Nothing,
            AskPage,  // ask the page to flush, for `request`; call tick() at `deadline`
            AskUser,  // show the question; answer through user_answered()
            Close,    // destroy the window now
        } kind = Nothing;
        std::uint64_t request = 0;
        CloseClock::time_point deadline{};
    };

    // A close of the window. PAGE_CAN_ANSWER is false when there is no page
    // of the program's own to ask. A close while the page is being asked
    // waits for the same answer; a signal then only means the user will not
    // be asked. A signal while the user is being asked asks the page again.
    Act close_requested(CloseClock::time_point now, By by, bool page_can_answer);
    // The page's answer to REQUEST; an answer to any other request (one that
    // timed out, or one from before) changes nothing.
    Act page_answered(std::uint64_t request, Reply reply);
    // Asking REQUEST did not reach a page that could answer (the page has no
    // flush entry, or its web process went away).
    Act page_failed(std::uint64_t request);
    // The web process of the page ended.
    Act page_gone();
    // The clock: at or after the deadline of the ask, the window closes.
    Act tick(CloseClock::time_point now);
    // The user's choice: close anyway, or keep the window open.
    Act user_answered(bool close_anyway);

    State state() const { return state_; }
    // The request currently out (Flushing), or 0.
    std::uint64_t request() const { return state_ == State::Flushing ? request_ : 0; }

private:
    Act ask(CloseClock::time_point now, By by);
    Act close();

    State state_ = State::Open;
    By by_ = By::User;
    std::uint64_t request_ = 0;
    CloseClock::time_point deadline_{};
};

}  // namespace lyrvan::fw
