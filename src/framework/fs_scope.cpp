/*
 * Decides whether a path may be read by matching its text against glob patterns, and supplies
 * helpers that bring a path into the form such a match needs. glob_match turns the pattern into
 * tokens, then steps through the path byte by byte. FsScope::permits runs it over the caller's
 * deny patterns, the caller's allow patterns and the stored set, in that order. Matching is purely
 * textual, so links must be resolved first, with canonical_existing or canonical_or_ancestor. The
 * scope's mutex guards the stored patterns and the listeners.
 */
#include "fs_scope.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace lyrvan::fw {

// Puts a special character in a class of its own. "]" becomes "[]]", which works because
// read_class takes a "]" in first place as a member and not as the end.
std::string escape_glob(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        if (c == '*' || c == '?' || c == '[' || c == ']') {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

struct GlobToken {
    enum Kind { Literal, Any, Class, Star, AnyPath } kind = Literal;
    unsigned char ch = 0;
    bool negated = false;
    std::vector<std::pair<unsigned char, unsigned char>> ranges;
};

// "[...]" starting at p[i] == '['; advances i past it. None for a class that
// never closes (the '[' is then a literal).
std::optional<GlobToken> read_class(std::string_view p, size_t& i) {
    GlobToken t;
    t.kind = GlobToken::Class;
    size_t j = i + 1;
    if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
        t.negated = true;
        ++j;
    }
    // A "]" right after the opening is a member, so "[]a]" holds "]" and "a", while "[]" alone
    // never closes.
    bool first = true;
    while (j < p.size() && (first || p[j] != ']')) {
        first = false;
        const auto lo = static_cast<unsigned char>(p[j]);
        // A "-" makes a range only between two members: "[a-c]" gives the pair a to c, but in
        // "[a-]" the "]" closes the class, and "a" and "-" stand for themselves.
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
            t.ranges.emplace_back(lo, static_cast<unsigned char>(p[j + 2]));
            j += 3;
        } else {
            t.ranges.emplace_back(lo, lo);
            ++j;
        }
    }
    // i is still at the "[" here, so the caller can take it again as a literal.
    if (j >= p.size()) return std::nullopt;
    i = j + 1;
    return t;
}

std::vector<GlobToken> compile_glob(std::string_view p) {
    std::vector<GlobToken> out;
    for (size_t i = 0; i < p.size();) {
        GlobToken t;
        if (p[i] == '*') {
            // Two stars are taken together first, so "***" becomes a "**" followed by a "*".
            const bool dbl = i + 1 < p.size() && p[i + 1] == '*';
            t.kind = dbl ? GlobToken::AnyPath : GlobToken::Star;
            i += dbl ? 2 : 1;
        } else if (p[i] == '?') {
            t.kind = GlobToken::Any;
            ++i;
        } else if (p[i] == '[') {
            if (auto c = read_class(p, i)) {
                out.push_back(std::move(*c));
                continue;
            }
            t.ch = '[';
            ++i;
        } else {
            t.ch = static_cast<unsigned char>(p[i]);
            ++i;
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Bounds are inclusive, so a reversed range such as "z-a" holds no byte.
bool class_has(const GlobToken& t, unsigned char c) {
    bool in = false;
    for (auto [lo, hi] : t.ranges) in = in || (lo <= c && c <= hi);
    return in != t.negated;
}

}  // namespace

// The pattern runs as a set of positions over its tokens, one step per
// character of the path, so no input makes it backtrack: time is bounded by
// pattern length times path length. A "**" has two positions: before it
// (where "**/" may also match no component at all) and inside it, after it
// has taken at least one character.
bool glob_match(std::string_view pattern, std::string_view path) {
    const std::vector<GlobToken> toks = compile_glob(pattern);
    const size_t n = toks.size();
    const size_t inside = n + 1;  // position inside the "**" at j: inside + j
    std::vector<char> now(2 * n + 1, 0), next(2 * n + 1, 0);
    std::vector<size_t> work;
    // Adds position I and what it reaches without taking a character.
    auto add = [&](std::vector<char>& set, size_t i) {
        work.push_back(i);
        while (!work.empty()) {
            const size_t k = work.back();
            work.pop_back();
            // A position already in the set has had its followers added; skipping it keeps the
            // work per character bounded.
            if (set[k]) continue;
            set[k] = 1;
            if (k >= inside) {
                work.push_back(k - inside + 1);
                continue;
            }
            if (k == n) continue;
            const GlobToken& t = toks[k];
            if (t.kind == GlobToken::Star) work.push_back(k + 1);
            if (t.kind == GlobToken::AnyPath) {
                work.push_back(k + 1);
                if (k + 1 < n && toks[k + 1].kind == GlobToken::Literal && toks[k + 1].ch == '/') work.push_back(k + 2);
            }
        }
    };
    add(now, 0);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // After the swap below, next holds the positions of an earlier step.
        std::fill(next.begin(), next.end(), 0);
        for (size_t k = 0; k < now.size(); ++k) {
            // The end position has no token, so a match that is complete too early dies with the
            // next character.
            if (!now[k] || k == n) continue;
            if (k >= inside) {
                add(next, k);
                continue;
            }
            const GlobToken& t = toks[k];
            switch (t.kind) {
                case GlobToken::Literal:
                    if (c == t.ch) add(next, k + 1);
                    break;
                case GlobToken::Any:
                    if (c != '/') add(next, k + 1);
                    break;
                case GlobToken::Class:
                    if (c != '/' && class_has(t, c)) add(next, k + 1);
                    break;
                case GlobToken::Star:
                    // Stays on the star; add also brings in the position after it, so the star can
                    // end at any point.
                    if (c != '/') add(next, k);
                    break;
                case GlobToken::AnyPath:
                    add(next, inside + k);
                    break;
            }
        }
        now.swap(next);
        if (std::find(now.begin(), now.end(), 1) == now.end()) return false;
    }
    return now[n] != 0;
}

// A ".." at the root is dropped, and the result starts with "/" even for a relative path:
// "/a/../../b" gives "/b", and "a" gives "/a".
std::string normalize_path(std::string_view path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        std::string_view seg = path.substr(i, j - i);
        if (seg.empty() || seg == ".") {
        } else if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.emplace_back(seg);
        }
        i = j;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::optional<std::string> canonical_existing(const std::string& path) {
    // The system call would stop at a NUL and resolve some other path.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

std::optional<std::string> canonical_or_ancestor(const std::string& path) {
    // A relative path is refused because realpath would resolve it against the current directory.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    if (auto c = canonical_existing(path)) return c;
    // Walk up lexically until an ancestor resolves, then put the missing
    // components back.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::vector<std::string> missing;
    while (true) {
        auto slash = p.rfind('/');
        if (slash == std::string::npos) return std::nullopt;
        // Collected from the last component upwards. If only "/a" exists and links to "/x", the
        // path "/a/b/c" leaves "c", "b" here, and the reversed walk below builds "/x/b/c".
        missing.push_back(p.substr(slash + 1));
        p = slash == 0 ? "/" : p.substr(0, slash);
        if (auto c = canonical_existing(p)) {
            std::string out = *c;
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
                if (*it == "." || it->empty()) continue;
                if (*it == "..") return std::nullopt;  // cannot know where a missing ".." leads
                // A root ancestor already ends in "/", and a second one would give "//b".
                if (out.back() != '/') out += '/';
                out += *it;
            }
            return out;
        }
        // The root is its own parent in this walk, so the loop must end here.
        if (p == "/") return std::nullopt;
    }
}

bool path_within(std::string_view dir, std::string_view child) {
    if (dir.empty()) return false;
    // The root needs its own case: the test below expects a separator after dir, and "/a" has "a"
    // there.
    if (dir == "/") return !child.empty() && child[0] == '/';
    if (child.substr(0, dir.size()) != dir) return false;
    // Without the separator test "/a/bc" would count as lying within "/a/b".
    return child.size() == dir.size() || child[dir.size()] == '/';
}

void FsScope::allow(const std::vector<std::string>& patterns, const std::string& path) {
    std::vector<Listener> ls;
    {
        std::lock_guard lock(mu_);
        for (const auto& p : patterns) allowed_.insert(p);
        // The copy lets the lock go before the calls: mu_ is not recursive, so a listener that
        // calls permits or allow would otherwise deadlock. Listeners are called even when the
        // patterns were already in the set.
        ls = listeners_;
    }
    for (const auto& l : ls) l(path);
}

void FsScope::on_allowed(Listener l) {
    std::lock_guard lock(mu_);
    listeners_.push_back(std::move(l));
}

bool FsScope::permits(std::string_view canonical, const std::vector<std::string>& extra_allow,
                      const std::vector<std::string>& extra_deny) const {
    // Deny patterns come first, so they override both the caller's allow patterns and the stored
    // ones.
    for (const auto& d : extra_deny)
        if (glob_match(d, canonical)) return false;
    for (const auto& a : extra_allow)
        if (glob_match(a, canonical)) return true;
    std::lock_guard lock(mu_);
    for (const auto& a : allowed_)
        if (glob_match(a, canonical)) return true;
    return false;
}

std::set<std::string> FsScope::patterns() const {
    std::lock_guard lock(mu_);
    return allowed_;
}

}  // namespace lyrvan::fw
