/*
 * Turns raw text into short printable lines and limits how many reach standard error. A line is
 * first escaped and cut, then checked against recent identical lines, then against a shared
 * budget; what is held back is counted and reported with a later line.
 */
#include "diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace lyrvan::fw {

std::string printable_text(std::string_view text, std::size_t max_bytes) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string piece;
        std::size_t consumed = 1;
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            piece = buf;
        } else {
            // A character is never split: a lead byte takes its continuation
            // bytes along.
            if (c >= 0xC0)
                while (i + consumed < text.size() && consumed < 4 &&
                       (static_cast<unsigned char>(text[i + consumed]) & 0xC0) == 0x80)
                    ++consumed;
            piece = std::string(text.substr(i, consumed));
        }
        // A piece goes in whole or not at all: with a limit of 4, "ab" and a newline give "ab...",
        // since the four-byte escape no longer fits. The dots come on top of the limit.
        if (out.size() + piece.size() > max_bytes) {
            out += "...";
            break;
        }
        out += piece;
        i += consumed;
    }
    return out;
}

std::optional<std::string> DiagnosticLimiter::admit(std::string_view raw, Clock::time_point now) {
    std::string line = printable_text(raw, kMaxDiagnosticBytes);
    if (refilled_) {
        // One token returns per second, up to 20, so after a full burst and 3 seconds of quiet
        // three more lines pass.
        tokens_ = std::min<double>(kBurst, tokens_ + std::chrono::duration<double>(now - *refilled_).count());
    }
    refilled_ = now;

    auto it = seen_.find(line);
    // Repeats do not move the stored time. A line written at 0 s and repeated at 3 s and 6 s is
    // written again at 10 s with "(repeated 2 more times)".
    if (it != seen_.end() && now - it->second.at < kRepeatWindow) {
        ++it->second.held;
        return std::nullopt;
    }
    if (tokens_ < 1) {
        ++over_budget_;
        return std::nullopt;
    }
    tokens_ -= 1;
    // Read the count before the clean-up below, which may erase the entry that `it` points to.
    long repeated = it != seen_.end() ? it->second.held : 0;
    if (seen_.size() >= 256) {
        // Forget lines whose window has passed; they count from zero again.
        for (auto s = seen_.begin(); s != seen_.end();)
            s = now - s->second.at >= kRepeatWindow ? seen_.erase(s) : std::next(s);
        // If every entry is still recent, the first in text order goes, so the map never exceeds
        // 256 lines.
        if (seen_.size() >= 256) seen_.erase(seen_.begin());
    }
    seen_.insert_or_assign(line, Seen{now, 0});
    std::string out = line;
    if (repeated > 0) out += " (repeated " + std::to_string(repeated) + " more times)";
    if (over_budget_ > 0) {
        out += " (" + std::to_string(over_budget_) + " other lines held back)";
        over_budget_ = 0;
    }
    return out;
}

void diagnostic(std::string_view line) {
    static std::mutex mu;
    static DiagnosticLimiter limiter;
    std::optional<std::string> out;
    {
        // The limiter has no lock of its own, so all threads share this one. It is released before
        // the write, so a slow standard error does not block the others here.
        std::lock_guard lock(mu);
        out = limiter.admit(line, DiagnosticLimiter::Clock::now());
    }
    if (out) std::fprintf(stderr, "%s\n", out->c_str());
}

}  // namespace lyrvan::fw
