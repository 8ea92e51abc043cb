// The file-system plug-in's access scope: glob patterns of paths the page may
// read, checked against the canonical form of every path it asks for, so a
// link can never lead a read outside what was admitted.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lyrvan::fw {

// Makes "*", "?", "[" and "]" match only themselves ("a*b" -> "a[*]b").
std::string escape_glob(std::string_view literal);

// "*" and "?" stay within one path component, "**" spans components,
// "[...]" is a character class ("[!...]" negated). Linear in the path for a
// given pattern: nothing backtracks.
bool glob_match(std::string_view pattern, std::string_view path);

// An absolute path with "." components and repeated separators dropped and
// ".." resolved lexically.
std::string normalize_path(std::string_view path);

// The canonical form of PATH (all links resolved); for a path that does not
// exist, the canonical form of its nearest existing ancestor with the missing
// components appended. None when no ancestor can be resolved, and for a
// path holding a NUL (the system would read only the text before it).
std::optional<std::string> canonical_or_ancestor(const std::string& path);

// The canonical form of an existing path, or none (also for a NUL in it).
std::optional<std::string> canonical_existing(const std::string& path);

// True when CHILD is DIR itself or lies below it (both canonical).
bool path_within(std::string_view dir, std::string_view child);

class FsScope {
public:
    using Listener = std::function<void(const std::string& path)>;

    // Adds patterns under the lock; listeners hear of PATH afterwards,
    // outside the lock.
    void allow(const std::vector<std::string>& patterns, const std::string& path);
    void on_allowed(Listener l);

    // Whether CANONICAL matches a run-time pattern or one of EXTRA (the
    // grant's own, already resolved), and no deny pattern.
    bool permits(std::string_view canonical, const std::vector<std::string>& extra_allow = {},
                 const std::vector<std::string>& extra_deny = {}) const;

    std::set<std::string> patterns() const;

private:
    mutable std::mutex mu_;
    std::set<std::string> allowed_;
    std::vector<Listener> listeners_;
};

}  // namespace lyrvan::fw
