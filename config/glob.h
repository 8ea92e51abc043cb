// Glob patterns for window and webview labels and for file-system scopes.
//   *      any run of characters (not "/" when separators are literal)
//   **     as a whole path component: any number of components
//   ?      one character (not "/" when separators are literal)
//   [abc] [a-z] [!a-z]  one character of (or not of) a set
//   \c     the character c itself
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checked.h"

namespace lyrvan::config {

class GlobPattern {
public:
    struct Options {
        bool literal_separator = false;  // "/" is matched only by "/" itself (and by **)
    };

    static Checked<GlobPattern> compile(std::string_view text, Options options);
    static Checked<GlobPattern> compile(std::string_view text) { return compile(text, Options{}); }

    bool matches(std::string_view subject) const;
    const std::string& text() const { return text_; }

    struct Token {
        enum Kind {
            Literal,     // ch
            Any,         // ?
            Star,        // *
            AnyPath,     // a trailing "**" with literal separators: anything at all
            Components,  // "**/": nothing, or whole components each ending in "/"
            Set,         // [...]
        } kind = Literal;
        char ch = 0;
        bool negated = false;
        std::vector<std::pair<char, char>> ranges;

        static Token of(Kind k, char c = 0) {
            Token t;
            t.kind = k;
            t.ch = c;
            return t;
        }
    };

private:
    GlobPattern() = default;

    std::string text_;
    Options options_;
    std::vector<Token> tokens_;
};

}  // namespace lyrvan::config
