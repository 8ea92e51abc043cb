// Semantic versions (semver.org 2.0.0): MAJOR.MINOR.PATCH[-PRE][+BUILD].
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checked.h"

namespace lyrvan::config {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;    // dot-separated identifiers
    std::vector<std::string> build;  // ignored by comparison

    static Checked<SemVer> parse(std::string_view text);
    std::string text() const;

    // Precedence as semver.org defines it (build metadata does not count).
    std::strong_ordering operator<=>(const SemVer& other) const;
    bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

}  // namespace lyrvan::config
