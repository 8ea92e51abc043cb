// A window's close against a fake page and a fake user on a clock the test
// moves: the page's answers, no answer, an answer that comes too late, and
// closes that come while one is already under way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/close_flow.h"

using namespace lyrvan::fw;
using namespace std::chrono_literals;
using By = CloseFlow::By;
using Reply = CloseFlow::Reply;

namespace {

const CloseClock::time_point T0 = CloseClock::time_point{} + 1000h;

// What the window side does with the flow's acts: it sends the page each
// request, shows the question, or closes (at most once).
struct Window {
    CloseFlow flow;
    CloseClock::time_point now = T0;
    std::vector<std::uint64_t> asked;  // requests the page was sent, in order
    CloseClock::time_point deadline{};
    int questions = 0;
    int closes = 0;

    void apply(CloseFlow::Act a) {
        switch (a.kind) {
            case CloseFlow::Act::AskPage:
                asked.push_back(a.request);
                deadline = a.deadline;
                break;
            case CloseFlow::Act::AskUser:
                ++questions;
                break;
            case CloseFlow::Act::Close:
                ++closes;
                break;
            case CloseFlow::Act::Nothing:
                break;
        }
    }
    void close(By by = By::User, bool page = true) { apply(flow.close_requested(now, by, page)); }
    void answer(Reply r) { apply(flow.page_answered(asked.back(), r)); }
    void answer(std::uint64_t request, Reply r) { apply(flow.page_answered(request, r)); }
    void wait(CloseClock::duration d) {
        now += d;
        apply(flow.tick(now));
    }
    void choose(bool close_anyway) { apply(flow.user_answered(close_anyway)); }
};

}  // namespace

TEST(CloseFlow, ClosesOnceThePageAnswersAndAsksTheUserOnlyForAUserCloseWithUnsavedChanges) {
    struct Case {
        const char* name;
        By by;
        bool page;  // a page of ours to ask
        std::vector<std::string> steps;
        int asks, questions, closes;
        CloseFlow::State end;
    } cases[] = {
        {"saved: closes at once", By::User, true, {"saved"}, 1, 0, 1, CloseFlow::State::Closed},
        {"unsaved: the user is asked and the window stays", By::User, true, {"unsaved"}, 1, 1, 0, CloseFlow::State::Choosing},
        {"unsaved, close anyway", By::User, true, {"unsaved", "anyway"}, 1, 1, 1, CloseFlow::State::Closed},
        {"unsaved, keep open", By::User, true, {"unsaved", "keep"}, 1, 1, 0, CloseFlow::State::Open},
        {"keep open, then a close that saves", By::User, true, {"unsaved", "keep", "close", "saved"}, 2, 1, 1, CloseFlow::State::Closed},
        {"keep open, then still unsaved", By::User, true, {"unsaved", "keep", "close", "unsaved"}, 2, 2, 0, CloseFlow::State::Choosing},
        {"a signal with unsaved changes does not ask", By::Signal, true, {"unsaved"}, 1, 0, 1, CloseFlow::State::Closed},
        {"a signal, saved", By::Signal, true, {"saved"}, 1, 0, 1, CloseFlow::State::Closed},
        {"no page of ours: closes without asking", By::User, false, {}, 0, 0, 1, CloseFlow::State::Closed},
        {"a signal without a page of ours", By::Signal, false, {}, 0, 0, 1, CloseFlow::State::Closed},
        {"the ask reached no page", By::User, true, {"failed"}, 1, 0, 1, CloseFlow::State::Closed},
        {"the web process ended meanwhile", By::User, true, {"gone"}, 1, 0, 1, CloseFlow::State::Closed},
        {"a web process that ends while the user is asked changes nothing", By::User, true, {"unsaved", "gone"}, 1, 1, 0, CloseFlow::State::Choosing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.close(c.by, c.page);
        for (const auto& s : c.steps) {
            if (s == "saved") w.answer(Reply::Saved);
            else if (s == "unsaved") w.answer(Reply::Unsaved);
            else if (s == "anyway") w.choose(true);
            else if (s == "keep") w.choose(false);
            else if (s == "close") w.close(c.by);
            else if (s == "failed") w.apply(w.flow.page_failed(w.asked.back()));
            else if (s == "gone") w.apply(w.flow.page_gone());
        }
        EXPECT_EQ(static_cast<int>(w.asked.size()), c.asks);
        EXPECT_EQ(w.questions, c.questions);
        EXPECT_EQ(w.closes, c.closes);
        EXPECT_EQ(w.flow.state(), c.end);
    }
}

TEST(CloseFlow, APageThatNeverAnswersHoldsTheCloseForFiveSecondsAtMost) {
    for (By by : {By::User, By::Signal}) {
        Window w;
        w.close(by);
        EXPECT_EQ(w.deadline, T0 + 5s);
        w.wait(4999ms);
        EXPECT_EQ(w.closes, 0);
        w.wait(1ms);
        EXPECT_EQ(w.closes, 1);
        EXPECT_EQ(w.questions, 0);
    }
}

TEST(CloseFlow, AnAnswerAfterTheTimeoutOrToAnEarlierRequestDecidesNothing) {
    Window late;
    late.close();
    late.wait(6s);
    ASSERT_EQ(late.closes, 1);
    late.answer(Reply::Unsaved);
    late.answer(Reply::Saved);
    late.apply(late.flow.page_failed(late.asked.back()));
    late.close();
    EXPECT_EQ(late.closes, 1);
    EXPECT_EQ(late.questions, 0);
    EXPECT_EQ(late.asked.size(), 1u);

    // The user kept the window open and closed it again: the first request
    // is over, and only the answer to the second counts.
    Window again;
    again.close();
    const auto first = again.asked.back();
    again.answer(Reply::Unsaved);
    again.choose(false);
    again.now += 30s;
    again.close();
    ASSERT_EQ(again.asked.size(), 2u);
    EXPECT_NE(again.asked.back(), first);
    EXPECT_EQ(again.deadline, again.now + 5s);
    again.answer(first, Reply::Saved);
    again.apply(again.flow.page_failed(first));
    EXPECT_EQ(again.closes, 0);
    EXPECT_EQ(again.flow.state(), CloseFlow::State::Flushing);
    again.answer(Reply::Saved);
    EXPECT_EQ(again.closes, 1);
}

TEST(CloseFlow, ASecondCloseWaitsForTheSameAnswerAndNeverExtendsTheWait) {
    // Two user closes in a row: one ask, one deadline, one close.
    Window twice;
    twice.close();
    twice.wait(3s);
    twice.close();
    EXPECT_EQ(twice.asked.size(), 1u);
    EXPECT_EQ(twice.closes, 0);
    twice.wait(2s);
    EXPECT_EQ(twice.closes, 1);

    // A signal during a user's close: the user is no longer asked.
    Window signalled;
    signalled.close(By::User);
    signalled.close(By::Signal);
    EXPECT_EQ(signalled.asked.size(), 1u);
    signalled.answer(Reply::Unsaved);
    EXPECT_EQ(signalled.questions, 0);
    EXPECT_EQ(signalled.closes, 1);

    // A signal while the user is asked: the page is asked once more, and the
    // window goes within five seconds of the signal whatever the page does.
    Window choosing;
    choosing.close(By::User);
    choosing.answer(Reply::Unsaved);
    ASSERT_EQ(choosing.questions, 1);
    choosing.close(By::User);
    EXPECT_EQ(choosing.asked.size(), 1u);
    choosing.now += 1min;
    choosing.close(By::Signal);
    ASSERT_EQ(choosing.asked.size(), 2u);
    EXPECT_EQ(choosing.deadline, choosing.now + 5s);
    choosing.answer(Reply::Unsaved);
    EXPECT_EQ(choosing.questions, 1);
    EXPECT_EQ(choosing.closes, 1);
    // The question's late answer finds the window gone.
    choosing.choose(false);
    choosing.choose(true);
    EXPECT_EQ(choosing.closes, 1);
}
