/*
 * Writes the content-security policy, adapts it to each HTML page served, and answers whether a
 * source list admits an address. When a page is served, the policy text is parsed into a Policy,
 * nonce placeholders in the body are replaced, the same nonces and the page's hashes are appended
 * to the directives, and the result is turned back into text. Body and header therefore belong
 * together: a nonce in one is worthless without the other. The admission check works separately on
 * a directive's sources and compares them with a parsed web address.
 */
#include "csp.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#include "web_address.h"

namespace lyrvan::config {

std::string policy_text(const PolicySettings& s) {
    const std::string service = "https://*." + s.service_domain;
    // The leading space lets the text be appended directly to a source list; without loopback it
    // adds nothing.
    const std::string loopback = s.loopback ? " http://127.0.0.1:*" : "";
    // frame-src admits the service's subdomains so that marketplace apps,
    // which the service hosts, can run in their sandboxed frames (and, in a
    // loopback build, apps served on loopback).
    return "default-src 'self'; "
           "img-src 'self' asset: " + std::string(kAssetOrigin) + " blob: data: " + service + loopback + "; "
           "media-src 'self' blob: " + service + loopback + "; "
           "style-src 'self' 'unsafe-inline'; "
           "script-src 'self' 'wasm-unsafe-eval'; "
           "connect-src 'self' ipc: " + std::string(kIpcOrigin) + " " + service + " https://" + s.webapp_host + loopback + "; "
           "font-src 'self' data:; "
           "frame-src 'self' blob: data: " + service + loopback;
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::vector<std::string> words(std::string_view part) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < part.size()) {
        while (i < part.size() && is_space(part[i])) ++i;
        std::size_t start = i;
        while (i < part.size() && !is_space(part[i])) ++i;
        // Trailing blanks leave `start` at the end of the part, and this test keeps them from
        // producing an empty word.
        if (i > start) out.emplace_back(part.substr(start, i - start));
    }
    return out;
}

// Replaces every occurrence of `placeholder` by a fresh nonce; returns the nonces.
std::vector<std::string> fill_nonces(std::vector<std::uint8_t>& body, std::string_view placeholder,
                                     const NonceSource& nonce) {
    std::vector<std::string> noted;
    // This view refers to the body's own bytes, so the body must stay unchanged until the swap at
    // the end.
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    if (text.find(placeholder) == std::string_view::npos) return noted;
    std::vector<std::uint8_t> out;
    out.reserve(body.size() + 16);
    std::size_t pos = 0;
    // Searching resumes behind the placeholder just replaced. The placeholder must not be empty,
    // or `pos` would never advance.
    for (std::size_t hit; (hit = text.find(placeholder, pos)) != std::string_view::npos; pos = hit + placeholder.size()) {
        out.insert(out.end(), body.begin() + pos, body.begin() + hit);
        // Every occurrence draws its own number, and all of them are returned so that the header
        // can list each one.
        noted.push_back(std::to_string(nonce()));
        out.insert(out.end(), noted.back().begin(), noted.back().end());
    }
    out.insert(out.end(), body.begin() + pos, body.end());
    body.swap(out);
    return noted;
}

void extend(Policy& policy, std::string_view directive, const std::vector<std::string>& nonces,
            const std::vector<std::string_view>& hashes) {
    // With nothing to add, the policy stays as it is; in particular no missing directive is
    // created.
    if (nonces.empty() && hashes.empty()) return;
    std::vector<std::string>* sources = policy.find(directive);
    if (!sources) {
        policy.directives.emplace_back(std::string(directive), std::vector<std::string>{});
        // Taken only after the append, because growing the vector may move its elements.
        sources = &policy.directives.back().second;
    }
    bool has_self = false;
    for (const auto& s : *sources) has_self = has_self || s == "'self'";
    // A newly created directive replaces the default-src fallback for its kind of resource, so
    // without 'self' the page's own files would no longer be admitted by it.
    if (!has_self) sources->push_back("'self'");
    for (const auto& n : nonces) sources->push_back("'nonce-" + n + "'");
    for (auto h : hashes) sources->emplace_back(h);
}

}  // namespace

Policy Policy::parse(std::string_view text) {
    Policy policy;
    std::size_t pos = 0;
    // Using `<=` is harmless for an empty rest, which yields no words; the loop ends because `pos`
    // becomes one more than the size after the last part.
    while (pos <= text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        auto w = words(text.substr(pos, end - pos));
        // Empty parts, as after a final ";", are skipped, and so is a directive whose name is
        // already present.
        if (!w.empty() && !policy.find(w.front())) {
            std::string name = w.front();
            w.erase(w.begin());
            policy.directives.emplace_back(std::move(name), std::move(w));
        }
        pos = end + 1;
    }
    return policy;
}

std::string Policy::text() const {
    std::string out;
    for (const auto& [name, sources] : directives) {
        if (!out.empty()) out += "; ";
        out += name;
        for (const auto& s : sources) out += " " + s;
    }
    return out;
}

// The pointer leads into `directives` and is valid only until that vector grows or is otherwise
// rearranged.
std::vector<std::string>* Policy::find(std::string_view name) {
    for (auto& d : directives)
        if (d.first == name) return &d.second;
    return nullptr;
}

const std::vector<std::string>* Policy::find(std::string_view name) const {
    // Casting const away is sound here because the other overload changes nothing itself.
    return const_cast<Policy*>(this)->find(name);
}

namespace {

std::string lower_text(std::string_view s) {
    std::string out(s);
    // tolower() is undefined for negative values other than EOF, hence the cast for bytes above
    // 127.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Compares scheme, host and port in that order, each able to refuse. A source without a scheme is
// held against http and https addresses only.
bool host_source_admits(std::string_view source, const WebAddress& a) {
    std::string src = lower_text(source);
    std::string_view rest = src;
    if (auto sep = rest.find("://"); sep != std::string_view::npos) {
        std::string_view scheme = rest.substr(0, sep);
        // "http:" admits its secure upgrade too.
        if (!(scheme == a.scheme || (scheme == "http" && a.scheme == "https"))) return false;
        rest.remove_prefix(sep + 3);
    } else if (a.scheme != "http" && a.scheme != "https") {
        return false;
    }
    if (rest.find('/') != std::string_view::npos) return false;
    std::string_view host = rest, port;
    // A "]" marks a bracketed IPv6 host, whose colons do not introduce a port, so no port is split
    // off.
    if (auto colon = rest.rfind(':'); colon != std::string_view::npos && rest.find(']') == std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (host == "*") {
    } else if (host.starts_with("*.")) {
        const std::string_view base = host.substr(1);  // ".example.com"
        // The base keeps its dot: for "*.example.com", "a.example.com" passes, "example.com" is
        // too short, and "badexample.com" lacks the dot before the name.
        if (a.host.size() <= base.size() || !std::string_view(a.host).ends_with(base)) return false;
    } else if (host != a.host) {
        return false;
    }
    // No port: the scheme's default only.
    if (port.empty()) return !a.port;
    if (port == "*") return true;
    // An address without a port is given its scheme's default, so a source ending in ":443" admits
    // an https address that names none.
    return port == std::to_string(a.port ? *a.port : (a.scheme == "https" ? 443 : 80));
}

}  // namespace

// Sources are tried in order and the first that admits the address decides. An address that does
// not parse, has no host or is not http(s) is refused before any source is read.
bool sources_admit(const std::vector<std::string>& sources, std::string_view url, std::string_view self_origin) {
    auto a = WebAddress::parse(url);
    if (!a || (a->scheme != "http" && a->scheme != "https") || a->host.empty()) return false;
    for (const auto& s : sources) {
        const std::string src = lower_text(s);
        if (src == "'none'") return false;
        if (src == "'self'") {
            if (a->origin() == self_origin) return true;
            continue;
        }
        if (src == "*") return true;
        // A scheme source is a name with a final colon and no slash, such as "https:"; the length
        // test excludes a lone ":".
        if (src.size() > 1 && src.back() == ':' && src.find('/') == std::string::npos) {
            if (src.substr(0, src.size() - 1) == a->scheme || (src == "http:" && a->scheme == "https")) return true;
            continue;
        }
        // front() needs a non-empty source. Lists made by Policy::parse meet this, since words()
        // yields no empty word.
        if (src.front() == '\'') continue;  // nonces, hashes, keywords
        if (host_source_admits(src, *a)) return true;
    }
    return false;
}

std::uint64_t os_random_u64() {
    std::uint64_t v = 0;
    auto* p = reinterpret_cast<unsigned char*>(&v);
    std::size_t got = 0;
    // getrandom() may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues until all eight are filled.
    while (got < sizeof v) {
        ssize_t n = getrandom(p + got, sizeof v - got, 0);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n < 0 && errno != EINTR) {
            // No kernel source (a very old kernel): std::random_device reads
            // /dev/urandom instead.
            std::random_device rd;
            // Each call gives 32 bits, so two are joined; bytes gathered before the failure are
            // dropped.
            return (std::uint64_t(rd()) << 32) ^ rd();
        }
    }
    return v;
}

std::optional<std::string> serve(std::string_view policy_text, std::string_view path, std::vector<std::uint8_t>& body,
                                 std::span<const ScriptHash> hashes, const NonceSource& nonce) {
    if (!path.ends_with(".html")) return std::nullopt;
    Policy policy = Policy::parse(policy_text);
    std::vector<std::string_view> scripts, styles;
    // Splits the hashes by kind while keeping their order. The views refer to the text behind
    // `hashes`, which must last until extend() has copied it.
    for (const ScriptHash& h : hashes) (h.kind == HashKind::Script ? scripts : styles).push_back(h.source);
    auto script_nonces = fill_nonces(body, kScriptNoncePlaceholder, nonce);
    extend(policy, "script-src", script_nonces, scripts);
    auto style_nonces = fill_nonces(body, kStyleNoncePlaceholder, nonce);
    extend(policy, "style-src", style_nonces, styles);
    return policy.text();
}

std::optional<std::string> serve(std::string_view policy, std::string_view path, std::vector<std::uint8_t>& body,
                                 const AssetStore& store, const NonceSource& nonce) {
    // Tested here as well, so that other files cost no hash lookup.
    if (!path.ends_with(".html")) return std::nullopt;
    // The vector lives until the call below returns, and the header text holds its own copies of
    // the sources.
    auto hashes = store.csp_hashes(path);
    return serve(policy, path, body, hashes, nonce);
}

}  // namespace lyrvan::config
