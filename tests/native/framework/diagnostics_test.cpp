// Diagnostic lines: short, printable, and not repeated without end.
#include <gtest/gtest.h>

#include "framework/diagnostics.h"

using namespace lyrvan::fw;
using namespace std::chrono_literals;

// Checks how diagnostic text is shortened and how its volume is limited. Printable text is escaped
// and cut first; the limiter then returns a line to write, or nothing while it holds one back.
// Time is passed in, so no test sleeps.
TEST(Diagnostics, LinesAreCutBetweenCharactersAndControlsEscaped) {
    EXPECT_EQ(printable_text("kv_get\n\x1b[2J", 80), "kv_get\\x0a\\x1b[2J");
    EXPECT_EQ(printable_text(std::string(200, 'x'), 80), std::string(80, 'x') + "...");
    // "é" is two bytes: a cut at 5 bytes keeps two of them whole.
    EXPECT_EQ(printable_text("\xC3\xA9\xC3\xA9\xC3\xA9", 5), "\xC3\xA9\xC3\xA9...");
    const std::string asset = "Asset `/" + std::string(1 << 20, 'a') + "` not found; fallback to index.html";
    DiagnosticLimiter limiter;
    auto line = limiter.admit(asset, DiagnosticLimiter::Clock::time_point{});
    ASSERT_TRUE(line);
    // The cut keeps the maximum number of bytes and adds three dots.
    EXPECT_EQ(line->size(), kMaxDiagnosticBytes + 3);
}

TEST(Diagnostics, RepeatsAreHeldBackAndCountedAndBurstsBounded) {
    DiagnosticLimiter limiter;
    DiagnosticLimiter::Clock::time_point t{};
    const std::string line = "dropped a call of `kv_get` without the bridge key";
    EXPECT_EQ(limiter.admit(line, t).value_or("<held>"), line);
    // Repeats are held for ten seconds from the first writing, so 9s is still too early. The one
    // at 10s passes and reports the 1000 held.
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(limiter.admit(line, t + 9s));
    EXPECT_EQ(limiter.admit("another line", t + 9s).value_or("<held>"), "another line");
    EXPECT_EQ(limiter.admit(line, t + 10s).value_or("<held>"), line + " (repeated 1000 more times)");
    EXPECT_FALSE(limiter.admit(line, t + 11s));

    // Distinct lines: a burst of twenty, then one a second.
    DiagnosticLimiter burst;
    int written = 0;
    for (int i = 0; i < 25; ++i) written += burst.admit("line " + std::to_string(i), t).has_value();
    EXPECT_EQ(written, 20);
    EXPECT_EQ(burst.admit("later", t + 1s).value_or("<held>"), "later (5 other lines held back)");
}
