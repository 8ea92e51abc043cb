/*
 * Takes an absolute address apart into normalized, percent-encoded parts and joins them again.
 * `parse_url` cleans the text, reads the scheme, cuts off fragment and query, then reads user,
 * host and port where there is an authority, and lastly the path; the order matters, because each
 * step works on what the previous one left. The scheme decides early whether the special rules
 * hold, which change separators, host checks and query encoding. Input that breaks a rule gives no
 * value instead of a partly filled Url.
 */
#include "url.h"

#include <algorithm>
#include <cctype>

namespace lyrvan::fw {

namespace {

bool is_special_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

std::optional<unsigned> default_port(std::string_view s) {
    if (s == "http" || s == "ws") return 80;
    if (s == "https" || s == "wss") return 443;
    if (s == "ftp") return 21;
    return std::nullopt;
}

// A space is not in this set and stays as it is in opaque paths. Bytes above 0x7E are, so UTF-8
// text is encoded byte by byte.
bool in_c0_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_fragment_set(unsigned char c) {
    return in_c0_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
    return in_c0_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(unsigned char c) { return in_query_set(c) || c == '\''; }
bool in_path_set(unsigned char c) { return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}'; }
// The range from '[' to '^' also takes in the backslash and ']'.
bool in_userinfo_set(unsigned char c) {
    return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
           c == '|';
}

// None of the sets holds '%', so escapes already present pass unchanged and are not encoded twice:
// a path segment "a b%20" becomes "a%20b%20".
template <class Pred>
std::string encode(std::string_view s, Pred in_set) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (in_set(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool forbidden_host_cp(unsigned char c) {
    switch (c) {
        case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
        case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

// Tested on the decoded name: "a%2Fb" turns into "a/b" and is refused, and a '%' that survived
// decoding is refused as well.
bool forbidden_domain_cp(unsigned char c) {
    return forbidden_host_cp(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once and keeps a '%' without two hex digits: "%41" gives "A", "%2541" gives "%41".
std::string percent_decode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
            out += static_cast<char>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Three forms: a bracketed address, lowered in case; a host of a non-special scheme, which keeps
// its case and its escapes; and a special host, decoded, checked and lowered, so "EX%41mple.com"
// gives "example.com".
std::optional<std::string> parse_host(std::string_view in, bool special) {
    if (!in.empty() && in.front() == '[') {
        if (in.back() != ']' || in.size() < 3) return std::nullopt;
        for (char c : in.substr(1, in.size() - 2))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return std::nullopt;
        std::string h(in);
        std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
        return h;
    }
    if (!special) {
        for (unsigned char c : in)
            if (forbidden_host_cp(c)) return std::nullopt;
        return encode(in, in_c0_set);
    }
    std::string d = percent_decode(in);
    if (d.empty()) return std::nullopt;
    for (unsigned char c : d) {
        // Non-ASCII names are refused, as no conversion to their ASCII form takes place.
        if (c >= 0x80 || forbidden_domain_cp(c)) return std::nullopt;
    }
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return std::tolower(c); });
    return d;
}

// Encoded dots count as dots here and in `double_dot`; otherwise "%2e%2e" would be stored as an
// ordinary segment.
bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool double_dot(std::string_view s) {
    std::string l(s);
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Resolves dot segments while splitting. "/a/../b" gives the segment "b"; "/a/.." gives one empty
// segment, written back as "/"; "/a/" gives "a" and an empty segment, which keeps the final slash.
void parse_path(std::string_view p, bool special, std::vector<std::string>& out) {
    // p begins after the host, with or without a leading separator.
    auto is_sep = [&](char c) { return c == '/' || (special && c == '\\'); };
    if (!p.empty() && is_sep(p.front())) p.remove_prefix(1);
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < p.size() && !is_sep(p[end])) ++end;
        std::string_view seg = p.substr(start, end - start);
        bool last = end >= p.size();
        if (double_dot(seg)) {
            // At the top there is nothing to remove, so ".." cannot climb above the root.
            if (!out.empty()) out.pop_back();
            if (last) out.emplace_back();
        } else if (single_dot(seg)) {
            if (last) out.emplace_back();
        } else {
            out.push_back(encode(seg, in_path_set));
        }
        if (last) break;
        start = end + 1;
    }
}

}  // namespace

bool Url::special() const { return is_special_scheme(scheme); }

std::string Url::serialize() const {
    std::string s = scheme + ":";
    if (host) {
        s += "//";
        if (!username.empty() || !password.empty()) {
            s += username;
            if (!password.empty()) s += ":" + password;
            s += "@";
        }
        s += *host;
        if (port) s += ":" + std::to_string(*port);
    }
    if (opaque_path) {
        s += opaque;
    } else {
        // Without a host, a path that begins with an empty segment would be written as "//x" and
        // read back as a host. The "/." in front prevents this: "foo:/.//x" keeps its meaning.
        if (!host && path.size() > 1 && path[0].empty()) s += "/.";
        for (const auto& seg : path) s += "/" + seg;
    }
    if (query) s += "?" + *query;
    if (fragment) s += "#" + *fragment;
    return s;
}

std::string Url::origin() const {
    // A file address has an empty host, not a missing one, so it needs its own test.
    if (!host || scheme == "file") return "null";
    std::string o = scheme + "://" + *host;
    if (port) o += ":" + std::to_string(*port);
    return o;
}

std::optional<Url> parse_url(std::string_view raw) {
    // Leading and trailing C0 controls and spaces go, and so do tabs and
    // newlines anywhere.
    size_t b = 0, e = raw.size();
    while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
    std::string in;
    for (char c : raw.substr(b, e - b))
        if (c != '\t' && c != '\n' && c != '\r') in += c;

    // Text without a scheme has no base to be resolved against and is refused.
    if (in.empty() || !std::isalpha(static_cast<unsigned char>(in[0]))) return std::nullopt;
    size_t i = 1;
    while (i < in.size() && (std::isalnum(static_cast<unsigned char>(in[i])) || in[i] == '+' || in[i] == '-' || in[i] == '.'))
        ++i;
    if (i >= in.size() || in[i] != ':') return std::nullopt;

    Url u;
    u.scheme = in.substr(0, i);
    std::transform(u.scheme.begin(), u.scheme.end(), u.scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool special = u.special();
    std::string_view rest = std::string_view(in).substr(i + 1);

    // Fragment and query come off first.
    if (auto h = rest.find('#'); h != std::string_view::npos) {
        // Cut before the query, because a '?' behind '#' belongs to the fragment: "x:a#b?c" has
        // the fragment "b?c" and no query.
        u.fragment = encode(rest.substr(h + 1), in_fragment_set);
        rest = rest.substr(0, h);
    }
    std::optional<std::string_view> query;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    // An empty query is kept as present, so a bare "?" at the end survives `serialize`.
    if (query) u.query = special ? encode(*query, in_special_query_set) : encode(*query, in_query_set);

    auto is_sep = [&](char c) { return c == '/' || (special && c == '\\'); };
    bool has_authority = false;
    if (special) {
        size_t n = 0;
        while (n < rest.size() && is_sep(rest[n])) ++n;
        if (u.scheme == "file") {
            has_authority = n >= 2;
            rest.remove_prefix(std::min<size_t>(n, has_authority ? 2 : 0));
        } else {
            has_authority = true;
            rest.remove_prefix(n);
        }
    } else if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
        has_authority = true;
        rest.remove_prefix(2);
    }

    if (has_authority) {
        size_t end = 0;
        while (end < rest.size() && !is_sep(rest[end])) ++end;
        std::string_view auth = rest.substr(0, end);
        rest = rest.substr(end);
        // The last '@' divides, so earlier ones belong to the user name: "a@b@c" gives the user
        // "a%40b" and the host "c".
        if (auto at = auth.rfind('@'); at != std::string_view::npos) {
            std::string_view info = auth.substr(0, at);
            auth = auth.substr(at + 1);
            auto colon = info.find(':');
            u.username = encode(info.substr(0, colon), in_userinfo_set);
            if (colon != std::string_view::npos) u.password = encode(info.substr(colon + 1), in_userinfo_set);
            if (auth.empty()) return std::nullopt;
        }
        std::string_view hostpart = auth;
        size_t close = auth.rfind(']');
        size_t colon = auth.rfind(':');
        // Only a colon behind the bracket starts a port. In "[::1]:8080" the port is 8080; in
        // "[::1]" the last colon is part of the address.
        if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
            hostpart = auth.substr(0, colon);
            std::string_view portpart = auth.substr(colon + 1);
            if (!portpart.empty()) {
                unsigned long v = 0;
                for (char c : portpart) {
                    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
                    v = v * 10 + static_cast<unsigned>(c - '0');
                    // Checked after each digit, so a long row of digits cannot overflow `v`.
                    if (v > 65535) return std::nullopt;
                }
                // A scheme without a known default keeps whatever port was given.
                if (default_port(u.scheme) != std::optional<unsigned>(static_cast<unsigned>(v))) u.port = static_cast<unsigned>(v);
            }
        }
        if (hostpart.empty()) {
            if (special && u.scheme != "file") return std::nullopt;
            // Credentials or a port need a host to belong to.
            if (u.port || !u.username.empty() || !u.password.empty()) return std::nullopt;
            u.host = std::string();
        } else {
            auto h = parse_host(hostpart, special);
            if (!h) return std::nullopt;
            if (u.scheme == "file" && *h == "localhost") h = std::string();
            u.host = *h;
        }
        parse_path(rest, special, u.path);
        if (special && u.path.empty()) u.path.emplace_back();
    } else if (special || (!rest.empty() && rest[0] == '/')) {
        if (u.scheme == "file") u.host = std::string();
        parse_path(rest, special, u.path);
        if (u.path.empty()) u.path.emplace_back();
    } else {
        // Addresses such as "mailto:x" end here; dots and slashes in them have no path meaning and
        // are kept.
        u.opaque_path = true;
        u.opaque = encode(rest, in_c0_set);
    }
    return u;
}

}  // namespace lyrvan::fw
