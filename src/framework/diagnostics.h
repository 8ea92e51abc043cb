// Diagnostic lines on standard error, kept short and few: a page or a frame
// that repeats a bad call (or asks for a megabyte-long file name) must not
// flood the log or hold the loop up with it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lyrvan::fw {

inline constexpr std::size_t kMaxDiagnosticBytes = 300;

// TEXT fit for one line: control characters escaped ("\x0a"), cut after
// MAX_BYTES (between characters) with "..." appended.
std::string printable_text(std::string_view text, std::size_t max_bytes);

// Decides which lines are written. The same line again within the repeat
// window is held back and counted; the count is told when that line is next
// written. Lines beyond a budget (a burst, then one a second) are held back
// too, and the next line written says how many were.
class DiagnosticLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kRepeatWindow = std::chrono::seconds(10);
    static constexpr int kBurst = 20;

    // The line to write now (already made printable), or none.
    std::optional<std::string> admit(std::string_view line, Clock::time_point now);

private:
    struct Seen {
        Clock::time_point at;
        long held = 0;
    };
    std::map<std::string, Seen, std::less<>> seen_;
    double tokens_ = kBurst;
    std::optional<Clock::time_point> refilled_;
    long over_budget_ = 0;
};

// Writes LINE to standard error through the process's limiter; any thread.
void diagnostic(std::string_view line);

}  // namespace lyrvan::fw
