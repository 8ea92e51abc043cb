// The rules that keep a window's page alive: when a terminated page is
// reloaded and when the program gives up, when a silent page counts as hung,
// and how the machine's GL decides the drawing path.
#include <gtest/gtest.h>

#include "framework/page_health.h"
#include "framework/render_policy.h"

using namespace lyrvan::fw;
using namespace std::chrono_literals;

namespace {
// Drives the reload limit, the hang detector and the choice of drawing path with made-up inputs,
// so no real waiting, web process or GPU is involved. Times are passed in as T0 plus an offset,
// and T0 lies well away from the clock's epoch so that no test time equals a default-constructed
// one. TerminationHistory and PingClock remember earlier calls, so the order of the calls is what
// their tests exercise. The rendering tests hand facts to choose_rendering, and separately check
// what a given choice does to GDK_GL and to the page's script.
const HealthClock::time_point T0 = HealthClock::time_point{} + 1000h;
}

TEST(TerminationHistory, ThreeEndsWithinAMinuteStopTheReloads) {
    struct Case {
        const char* name;
        std::vector<int> seconds;  // when each termination happens
        // Only the answer to the final termination is compared. In {0, 30, 60} the first one is
        // exactly 60 s old by then and no longer counts, which leaves two; in {0, 20, 59} all
        // three count.
        TerminationHistory::Next last;
    } cases[] = {
        {"one crash", {0}, TerminationHistory::Next::Reload},
        {"two crashes close together", {0, 1}, TerminationHistory::Next::Reload},
        {"three within a minute", {0, 20, 59}, TerminationHistory::Next::GiveUp},
        {"three in one second", {0, 0, 0}, TerminationHistory::Next::GiveUp},
        {"the first has aged out at exactly a minute", {0, 30, 60}, TerminationHistory::Next::Reload},
        {"one every 31 s never loops", {0, 31, 62, 93, 124}, TerminationHistory::Next::Reload},
        {"a burst after a quiet spell", {0, 100, 101, 102}, TerminationHistory::Next::GiveUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminationHistory h;
        TerminationHistory::Next next = TerminationHistory::Next::Reload;
        // record both stores the termination and judges it, so the times go in ascending order.
        for (int s : c.seconds) next = h.record(T0 + std::chrono::seconds(s));
        EXPECT_EQ(next, c.last);
    }
}

TEST(TerminationHistory, AnotherTryStartsTheCountAfresh) {
    TerminationHistory h;
    h.record(T0);
    h.record(T0 + 1s);
    ASSERT_EQ(h.record(T0 + 2s), TerminationHistory::Next::GiveUp);
    h.forgive();
    // At 3 s the three earlier ends are all less than a minute old, so without forgive this call
    // would give up at once. The limit itself stays: the third end after it gives up again.
    EXPECT_EQ(h.record(T0 + 3s), TerminationHistory::Next::Reload);
    EXPECT_EQ(h.record(T0 + 4s), TerminationHistory::Next::Reload);
    EXPECT_EQ(h.record(T0 + 5s), TerminationHistory::Next::GiveUp);
}

TEST(PingClock, AnUnansweredPingIsAHangOnlyAfterTheTimeoutAndThreeTicks) {
    using Act = PingClock::Act;
    PingClock p(20s);
    EXPECT_EQ(p.tick(T0, true), Act::SendPing);
    EXPECT_EQ(p.tick(T0 + 5s, true), Act::Nothing);
    EXPECT_EQ(p.tick(T0 + 10s, true), Act::Nothing);
    // Three ticks have passed since the ping, but only 15 of the 20 s. At 20 s both conditions
    // hold, and the answer becomes Hung.
    EXPECT_EQ(p.tick(T0 + 15s, true), Act::Nothing);
    EXPECT_EQ(p.tick(T0 + 20s, true), Act::Hung);
    // The next web process gets a fresh ping.
    EXPECT_EQ(p.tick(T0 + 25s, true), Act::SendPing);
}

TEST(PingClock, AnsweredPingsAndPausesNeverCountAsHangs) {
    using Act = PingClock::Act;
    {
        SCOPED_TRACE("each ping answered before the next tick");
        PingClock p(20s);
        for (int i = 0; i < 20; ++i) {
            // The rounds span 95 s, far beyond the timeout, but each answer clears the outstanding
            // ping, so the next tick sends a new one.
            EXPECT_EQ(p.tick(T0 + std::chrono::seconds(5 * i), true), Act::SendPing);
            p.answered();
        }
    }
    {
        SCOPED_TRACE("the main loop itself stalled for a minute: one late tick is no proof");
        PingClock p(20s);
        EXPECT_EQ(p.tick(T0, true), Act::SendPing);
        // The 20 s timeout is long past, yet this is the first tick since the ping, so elapsed
        // time alone must not yield Hung. The page gets the chance to answer.
        EXPECT_EQ(p.tick(T0 + 60s, true), Act::Nothing);
        p.answered();
        EXPECT_EQ(p.tick(T0 + 65s, true), Act::SendPing);
    }
    {
        SCOPED_TRACE("hidden or held by a dialog: the outstanding ping is forgotten");
        PingClock p(20s);
        EXPECT_EQ(p.tick(T0, true), Act::SendPing);
        // Passing false says the page cannot be judged now. It also drops the ping sent at T0;
        // otherwise the tick at 65 s would report a hang instead of sending a new ping.
        for (int s = 5; s <= 60; s += 5) EXPECT_EQ(p.tick(T0 + std::chrono::seconds(s), false), Act::Nothing);
        EXPECT_EQ(p.tick(T0 + 65s, true), Act::SendPing);
        EXPECT_EQ(p.tick(T0 + 70s, true), Act::Nothing);
    }
    {
        SCOPED_TRACE("a new page resets the wait");
        PingClock p(20s);
        EXPECT_EQ(p.tick(T0, true), Act::SendPing);
        p.tick(T0 + 5s, true);
        p.tick(T0 + 10s, true);
        // Without the reset the tick at 15 s would answer Nothing, because the ping from T0 would
        // still be outstanding. Afterwards the wait is counted from the ping at 15 s.
        p.reset();
        EXPECT_EQ(p.tick(T0 + 15s, true), Act::SendPing);
        EXPECT_EQ(p.tick(T0 + 20s, true), Act::Nothing);
    }
}

TEST(Rendering, SoftwareGlDrawsWithoutCompositingAndAGpuKeepsTheEngineDefault) {
    using R = Rendering;
    struct Case {
        const char* name;
        // The braces fill the facts in order: the forcing value, Mesa's software switch,
        // GALLIUM_DRIVER, and the drivers of the render nodes. That is also their precedence. A
        // lone `vgem` counts as no GPU, whereas an unreadable driver counts as one.
        GpuFacts facts;
        R expected;
    } cases[] = {
        {"no render node at all (a VM, Xvfb on a server)", {}, R::Software},
        {"an Intel GPU", {{}, {}, {}, {"i915"}}, R::EngineDefault},
        {"AMD and a virtual GEM node", {{}, {}, {}, {"vgem", "amdgpu"}}, R::EngineDefault},
        {"NVIDIA's driver", {{}, {}, {}, {"nvidia"}}, R::EngineDefault},
        {"a node whose driver cannot be read", {{}, {}, {}, {"unknown"}}, R::EngineDefault},
        {"only a virtual GEM node", {{}, {}, {}, {"vgem"}}, R::Software},
        {"Mesa told to use software GL", {{}, "1", {}, {"i915"}}, R::Software},
        {"Mesa's software switch set to 0", {{}, "0", {}, {"i915"}}, R::EngineDefault},
        {"Mesa's software switch set to false", {{}, "false", {}, {"i915"}}, R::EngineDefault},
        {"GALLIUM_DRIVER=llvmpipe", {{}, {}, "llvmpipe", {"i915"}}, R::Software},
        {"GALLIUM_DRIVER=softpipe", {{}, {}, "softpipe", {"i915"}}, R::Software},
        {"GALLIUM_DRIVER=iris", {{}, {}, "iris", {"i915"}}, R::EngineDefault},
        {"forced on without a GPU", {"on", {}, {}, {}}, R::Accelerated},
        {"forced on with 1", {"1", {}, {}, {}}, R::Accelerated},
        {"forced off on a GPU", {"off", {}, {}, {"i915"}}, R::Software},
        {"forced off with 0, upper case words too", {"NO", {}, {}, {"amdgpu"}}, R::Software},
        {"forcing wins over Mesa's switch", {"on", "1", {}, {}}, R::Accelerated},
        {"an unknown forcing value is ignored", {"maybe", {}, {}, {"i915"}}, R::EngineDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = choose_rendering(c.facts);
        EXPECT_EQ(choice.rendering, c.expected);
        // Every row must also come with a reason text, including those that keep the engine's
        // default.
        EXPECT_FALSE(choice.why.empty());
    }
}

TEST(Rendering, OnlyAPagePaintedByTheCpuTurnsTheToolkitGlOffAndAUsersSettingStays) {
    // An empty string in the second column means that GDK_GL stays unset.
    for (const auto& [rendering, unset_becomes] : {std::pair{Rendering::Software, "disable"},
                                                    std::pair{Rendering::Accelerated, ""},
                                                    std::pair{Rendering::EngineDefault, ""}}) {
        // The environment belongs to the whole process, and the previous round left `always`
        // behind, so each round starts by clearing it.
        unsetenv("GDK_GL");
        prepare_toolkit(rendering);
        const char* v = std::getenv("GDK_GL");
        EXPECT_STREQ(v ? v : "", unset_becomes);
        // A value that is already there must survive all three renderings, Software included,
        // which would otherwise write `disable`.
        setenv("GDK_GL", "always", 1);
        prepare_toolkit(rendering);
        EXPECT_STREQ(std::getenv("GDK_GL"), "always");
    }
    // Clears what the last round set, so that later tests in this process do not inherit it.
    unsetenv("GDK_GL");
}

TEST(Rendering, OnlyAPagePaintedByTheCpuIsToldSoBeforeItsFirstPaint) {
    EXPECT_EQ(rendering_page_script(Rendering::EngineDefault), "");
    EXPECT_EQ(rendering_page_script(Rendering::Accelerated), "");
    const std::string script = rendering_page_script(Rendering::Software);
    // The class name is looked for together with its single quotes, so it has to appear as a
    // complete string literal and not as part of a longer word.
    EXPECT_NE(script.find(std::string("'") + kNoCompositingClass + "'"), std::string::npos);
    EXPECT_NE(script.find("document.documentElement"), std::string::npos);
}
