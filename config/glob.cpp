/*
 * Compiles a glob text into a list of tokens and matches whole subjects against it. compile() does
 * all syntax checking and settles what each run of stars means under the options, so matches()
 * only has to walk tokens. The options are kept with the pattern because matching also depends on
 * whether "/" is an ordinary character. Matching tries alternatives recursively and remembers each
 * answer for the duration of one call, so a compiled pattern is not changed by use.
 */
#include "glob.h"

namespace lyrvan::config {

Checked<GlobPattern> GlobPattern::compile(std::string_view text, Options options) {
    GlobPattern g;
    g.text_ = std::string(text);
    g.options_ = options;
    auto fail = [&](const std::string& why) {
        return Failure{"invalid glob pattern `" + std::string(text) + "`: " + why};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (i + 1 >= text.size()) return fail("dangling escape");
            // The escaped character is taken as it stands, so "\*" matches a star; the increment
            // skips it for the main loop.
            g.tokens_.push_back(Token::of(Token::Literal, text[++i]));
        } else if (c == '?') {
            g.tokens_.push_back(Token::of(Token::Any));
        } else if (c == '*') {
            std::size_t run = 1;
            while (i + run < text.size() && text[i + run] == '*') ++run;
            // When "/" is not special, a run of any length means the same as one star and becomes
            // a single token.
            if (run == 1 || !options.literal_separator) {
                g.tokens_.push_back(Token::of(Token::Star));
            } else {
                const bool starts_component = i == 0 || text[i - 1] == '/';
                const bool at_end = i + run == text.size();
                const bool ends_component = at_end || text[i + run] == '/';
                if (run != 2 || !starts_component || !ends_component)
                    return fail("recursive wildcards must form a single path component");
                if (at_end) {
                    g.tokens_.push_back(Token::of(Token::AnyPath));
                } else {
                    g.tokens_.push_back(Token::of(Token::Components));
                    ++run;  // the "/" belongs to the token
                }
            }
            i += run - 1;
        } else if (c == '[') {
            Token set = Token::of(Token::Set);
            std::size_t j = i + 1;
            if (j < text.size() && (text[j] == '!' || text[j] == '^')) {
                set.negated = true;
                ++j;
            }
            bool closed = false;
            bool first = true;
            while (j < text.size()) {
                char lo = text[j];
                // A "]" in first place, also after "!" or "^", is a member of the set: "[]a]"
                // holds "]" and "a".
                if (lo == ']' && !first) {
                    closed = true;
                    break;
                }
                first = false;
                char hi = lo;
                // A "-" just before the closing "]" is no range, so "[a-]" holds "a" and "-".
                if (j + 2 < text.size() && text[j + 1] == '-' && text[j + 2] != ']') {
                    hi = text[j + 2];
                    if (hi < lo) return fail("invalid range in character class");
                    j += 2;
                }
                set.ranges.emplace_back(lo, hi);
                ++j;
            }
            if (!closed) return fail("unclosed character class");
            g.tokens_.push_back(std::move(set));
            // `j` is at the closing "]", which the loop's own increment then passes.
            i = j;
        } else {
            g.tokens_.push_back(Token::of(Token::Literal, c));
        }
    }
    return g;
}

bool GlobPattern::matches(std::string_view subject) const {
    // Memoised over (token, position): patterns and subjects are short, and
    // this keeps runs of stars linear.
    const std::size_t cols = subject.size() + 1;
    // One row per token plus one for the end of the pattern, one column per position including the
    // end: 3 tokens and 4 characters need 20 cells. -1 means not yet known.
    std::vector<signed char> memo((tokens_.size() + 1) * cols, -1);
    auto rec = [&](auto& self, std::size_t ti, std::size_t si) -> bool {
        // The reference survives the recursion because the vector is never resized.
        signed char& m = memo[ti * cols + si];
        if (m >= 0) return m;
        bool r = false;
        if (ti == tokens_.size()) {
            r = si == subject.size();
        } else {
            const Token& t = tokens_[ti];
            const bool sep_literal = options_.literal_separator;
            switch (t.kind) {
                case Token::Literal:
                    r = si < subject.size() && subject[si] == t.ch && self(self, ti + 1, si + 1);
                    break;
                case Token::Any:
                    r = si < subject.size() && !(sep_literal && subject[si] == '/') && self(self, ti + 1, si + 1);
                    break;
                case Token::Set:
                    if (si < subject.size() && !(sep_literal && subject[si] == '/')) {
                        bool in = false;
                        for (auto [lo, hi] : t.ranges) in = in || (subject[si] >= lo && subject[si] <= hi);
                        // A negated set obeys the separator test above too, so "[!a]" does not
                        // match "/" when separators are literal.
                        r = in != t.negated && self(self, ti + 1, si + 1);
                    }
                    break;
                case Token::AnyPath:
                    r = true;  // always last
                    break;
                case Token::Star: {
                    const bool crosses = !sep_literal;
                    for (std::size_t k = si;; ++k) {
                        // The rest is tried before the stop test, so a star can match nothing, and
                        // can end right in front of a "/" it may not cross.
                        if (self(self, ti + 1, k)) {
                            r = true;
                            break;
                        }
                        if (k == subject.size() || (!crosses && subject[k] == '/')) break;
                    }
                    break;
                }
                case Token::Components:
                    // Nothing, or any run of whole components each ending in "/".
                    r = self(self, ti + 1, si);
                    for (std::size_t k = si; !r && k < subject.size(); ++k)
                        if (subject[k] == '/') r = self(self, ti + 1, k + 1);
                    break;
            }
        }
        m = r;
        return r;
    };
    return rec(rec, 0, 0);
}

}  // namespace lyrvan::config
