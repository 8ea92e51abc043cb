/*
 * Turns version text into its parts, writes the parts back as text, and orders two versions.
 * SemVer::parse cuts the text from the right: build metadata first, then the pre-release, then the
 * three numbers. The comparison leans on what parse refuses: it ranks numeric identifiers by their
 * length, which is right only without leading zeros. A SemVer filled in by hand must therefore
 * keep the same rules to sort correctly.
 */
#include "semver.h"

#include <cctype>

namespace lyrvan::config {
namespace {

bool is_numeric(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_identifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// Keeps empty pieces: "1..2" gives "1", "" and "2", and an empty text gives one empty piece. That
// is how parse comes to refuse "1.0.0-" and "1.0.0+".
std::vector<std::string> split_dots(std::string_view s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t dot = s.find('.', pos);
        out.emplace_back(s.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
        if (dot == std::string_view::npos) return out;
        pos = dot + 1;
    }
}

}  // namespace

Checked<SemVer> SemVer::parse(std::string_view text) {
    auto fail = [&](const std::string& why) { return Failure{"invalid version `" + std::string(text) + "`: " + why}; };
    SemVer v;
    std::string_view rest = text;
    // The plus sign is cut off first because build metadata may hold hyphens: in "1.0.0+a-b" an
    // earlier search for the hyphen would split inside the metadata.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        v.build = split_dots(rest.substr(plus + 1));
        for (const auto& id : v.build)
            if (!is_identifier(id)) return fail("empty or invalid build metadata identifier");
        rest = rest.substr(0, plus);
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        v.pre = split_dots(rest.substr(dash + 1));
        for (const auto& id : v.pre) {
            if (!is_identifier(id)) return fail("empty or invalid pre-release identifier");
            if (is_numeric(id) && id.size() > 1 && id[0] == '0')
                return fail("numeric pre-release identifier with a leading zero");
        }
        rest = rest.substr(0, dash);
    }
    auto core = split_dots(rest);
    if (core.size() != 3) return fail("expected major.minor.patch");
    std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
    static constexpr const char* kNames[3] = {"major", "minor", "patch"};
    for (int i = 0; i < 3; ++i) {
        const std::string& part = core[i];
        if (!is_numeric(part)) return fail(std::string("the ") + kNames[i] + " version is not a number");
        if (part.size() > 1 && part[0] == '0')
            return fail(std::string("the ") + kNames[i] + " version has a leading zero");
        std::uint64_t n = 0;
        for (char c : part) {
            std::uint64_t d = std::uint64_t(c - '0');
            // Tested before the multiplication, as unsigned arithmetic would wrap silently. With n
            // at 1844674407370955161, a next digit 5 gives exactly UINT64_MAX and passes, while 6
            // is refused.
            if (n > (UINT64_MAX - d) / 10) return fail(std::string("the ") + kNames[i] + " version is too large");
            n = n * 10 + d;
        }
        *fields[i] = n;
    }
    return v;
}

std::string SemVer::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < pre.size(); ++i) out += (i ? "." : "-") + pre[i];
    for (std::size_t i = 0; i < build.size(); ++i) out += (i ? "." : "+") + build[i];
    return out;
}

std::strong_ordering SemVer::operator<=>(const SemVer& o) const {
    if (auto c = major <=> o.major; c != 0) return c;
    if (auto c = minor <=> o.minor; c != 0) return c;
    if (auto c = patch <=> o.patch; c != 0) return c;
    // A version with a pre-release ranks below the same version without.
    if (pre.empty() || o.pre.empty()) return pre.empty() <=> o.pre.empty();
    for (std::size_t i = 0; i < pre.size() && i < o.pre.size(); ++i) {
        const bool an = is_numeric(pre[i]), bn = is_numeric(o.pre[i]);
        if (an && bn) {
            // The longer number is the larger, so "9" sorts before "10". Equal lengths fall
            // through to the text comparison, and no conversion can overflow.
            if (auto c = pre[i].size() <=> o.pre[i].size(); c != 0) return c;  // no leading zeros
        } else if (an != bn) {
            // A numeric identifier ranks below one with letters or hyphens: "1.0.0-1" comes before
            // "1.0.0-alpha".
            return an ? std::strong_ordering::less : std::strong_ordering::greater;
        }
        if (auto c = pre[i].compare(o.pre[i]) <=> 0; c != 0) return c;
    }
    // All shared identifiers are equal here, so the longer list ranks higher: "alpha" comes before
    // "alpha.1".
    return pre.size() <=> o.pre.size();
}

}  // namespace lyrvan::config
