/*
 * Splits an absolute web address into scheme, host, port, path, query and fragment, and writes
 * those parts back as text. WebAddress::parse runs parse_once twice, the second time on the output
 * of text(), and compares the two results. The reader and text() therefore depend on each other: a
 * change to what one accepts or writes can make addresses fail that comparison. Scheme and host
 * are lowered and a default port is dropped, so equal places written differently compare equal.
 */
#include "web_address.h"

#include <cctype>

namespace lyrvan::config {
namespace {

// These schemes need "//" after the colon and get at least "/" as path; all but "file" also need a
// host.
bool special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// 0 stands for a scheme without a default port.
std::uint16_t default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return 0;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Bytes from 0x80 up are let through, so host names in UTF-8 are accepted without being converted.
bool host_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%' ||
           static_cast<unsigned char>(c) >= 0x80;
}

Checked<WebAddress> parse_once(std::string_view text);

}  // namespace

// An address is accepted only when its serialised text reads back as the same
// parts: otherwise the text a check approved and the text handed on would
// name different places ("foo:////evil@host/x" would come back with the host
// "host").
Checked<WebAddress> WebAddress::parse(std::string_view text) {
    auto a = parse_once(text);
    if (!a) return a;
    auto again = parse_once(a->text());
    if (!again || !(*again == *a))
        return Failure{"invalid web address `" + std::string(text) + "`: its parts do not read back the same"};
    return a;
}

namespace {

Checked<WebAddress> parse_once(std::string_view text) {
    auto fail = [&](const std::string& why) {
        return Failure{"invalid web address `" + std::string(text) + "`: " + why};
    };
    WebAddress a;
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return fail("relative address without a base");
    for (std::size_t i = 0; i < colon; ++i) {
        char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return fail("relative address without a base");
    }
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return fail("contains a space or control character");
    a.scheme = lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        a.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        a.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    const bool is_special = special(a.scheme);
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        // A user name and password are dropped and appear in neither the parts nor text(). The
        // last '@' counts, so the host is what follows it.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
        std::string_view host = authority, port;
        if (!authority.empty() && authority[0] == '[') {
            std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return fail("unclosed IPv6 address");
            // The brackets stay part of the host, so that text() can put a port after them:
            // "[::1]:8080" gives host "[::1]" and port 8080.
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return fail("invalid IPv6 address");
                port = after.substr(1);
            }
            for (char c : host.substr(1, host.size() - 2))
                if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                    return fail("invalid IPv6 address");
        } else if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
            host = authority.substr(0, pc);
            port = authority.substr(pc + 1);
            for (char c : host)
                if (!host_char(c)) return fail("invalid host character");
        } else {
            for (char c : host)
                if (!host_char(c)) return fail("invalid host character");
        }
        if (host.empty() && is_special && a.scheme != "file") return fail("empty host");
        if (!port.empty()) {
            unsigned long n = 0;
            for (char c : port) {
                if (c < '0' || c > '9') return fail("invalid port number");
                n = n * 10 + unsigned(c - '0');
                // Checked after each digit, which keeps n small enough that a long row of digits
                // cannot overflow it.
                if (n > 65535) return fail("invalid port number");
            }
            if (n != default_port(a.scheme)) a.port = std::uint16_t(n);
        }
        a.host = lower(host);
    } else if (is_special) {
        return fail("expected \"//\" after the scheme");
    }
    a.path = std::string(rest);
    if (a.path.empty() && is_special) a.path = "/";
    return a;
}

}  // namespace

std::string WebAddress::origin() const {
    std::string out = scheme + "://" + host;
    if (port) out += ":" + std::to_string(*port);
    return out;
}

std::string WebAddress::text() const {
    std::string out = scheme + ":";
    if (!host.empty() || special(scheme)) out += "//" + host + (port ? ":" + std::to_string(*port) : "");
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

}  // namespace lyrvan::config
