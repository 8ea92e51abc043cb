#include "fs_scope.h"

#include <climits>
#include <cstdlib>

namespace lyrvan::fw {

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

// Matches one character class starting at p[i] == '['; advances i past it.
// Returns nullopt for a malformed class (then '[' is literal).
std::optional<bool> match_class(std::string_view p, size_t& i, char c) {
    size_t j = i + 1;
    bool negate = false;
    if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
        negate = true;
        ++j;
    }
    bool matched = false;
    bool first = true;
    while (j < p.size() && (first || p[j] != ']')) {
        first = false;
        char lo = p[j];
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
            char hi = p[j + 2];
            if (lo <= c && c <= hi) matched = true;
            j += 3;
        } else {
            if (lo == c) matched = true;
            ++j;
        }
    }
    if (j >= p.size()) return std::nullopt;
    i = j + 1;
    return matched != negate;
}

bool match_here(std::string_view p, size_t pi, std::string_view s, size_t si) {
    while (pi < p.size()) {
        char pc = p[pi];
        if (pc == '*') {
            bool dbl = pi + 1 < p.size() && p[pi + 1] == '*';
            if (dbl) {
                // "**" (usually "/**/" or a trailing "/**") crosses separators.
                size_t next = pi + 2;
                if (next < p.size() && p[next] == '/') {
                    // "**/" also matches no component at all.
                    if (match_here(p, next + 1, s, si)) return true;
                }
                for (size_t k = si; k <= s.size(); ++k)
                    if (match_here(p, next, s, k)) return true;
                return false;
            }
            for (size_t k = si; k <= s.size(); ++k) {
                if (match_here(p, pi + 1, s, k)) return true;
                if (k < s.size() && s[k] == '/') break;
            }
            return false;
        }
        if (si >= s.size()) return false;
        if (pc == '?') {
            if (s[si] == '/') return false;
            ++pi;
            ++si;
            continue;
        }
        if (pc == '[') {
            size_t save = pi;
            auto r = match_class(p, pi, s[si]);
            if (r) {
                if (!*r || s[si] == '/') return false;
                ++si;
                continue;
            }
            pi = save;
        }
        if (pc != s[si]) return false;
        ++pi;
        ++si;
    }
    return si == s.size();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view path) { return match_here(pattern, 0, path, 0); }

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
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

std::optional<std::string> canonical_or_ancestor(const std::string& path) {
    if (path.empty() || path[0] != '/') return std::nullopt;
    if (auto c = canonical_existing(path)) return c;
    // Walk up lexically until an ancestor resolves, then put the missing
    // components back.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::vector<std::string> missing;
    while (true) {
        auto slash = p.rfind('/');
        if (slash == std::string::npos) return std::nullopt;
        missing.push_back(p.substr(slash + 1));
        p = slash == 0 ? "/" : p.substr(0, slash);
        if (auto c = canonical_existing(p)) {
            std::string out = *c;
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
                if (*it == "." || it->empty()) continue;
                if (*it == "..") return std::nullopt;  // cannot know where a missing ".." leads
                if (out.back() != '/') out += '/';
                out += *it;
            }
            return out;
        }
        if (p == "/") return std::nullopt;
    }
}

bool path_within(std::string_view dir, std::string_view child) {
    if (dir.empty()) return false;
    if (dir == "/") return !child.empty() && child[0] == '/';
    if (child.substr(0, dir.size()) != dir) return false;
    return child.size() == dir.size() || child[dir.size()] == '/';
}

void FsScope::allow(const std::vector<std::string>& patterns, const std::string& path) {
    std::vector<Listener> ls;
    {
        std::lock_guard lock(mu_);
        for (const auto& p : patterns) allowed_.insert(p);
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
