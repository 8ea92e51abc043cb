// The content-security policy of the embedded page and how it is served.
//
// Platform origins on Linux/WebKitGTK: the page is served from our own URI
// scheme "lyrvan-app" with host "localhost" (origin "lyrvan-app://localhost",
// which 'self' covers); the command bridge is a WebKit script-message handler
// and has no network origin at all. The policy keeps the scheme sources
// `asset:` and `ipc:` and names this platform's local origins of those schemes
// ("asset://localhost" for local files the page shows, "ipc://localhost" for a
// scheme-based bridge) where other platforms list their http(s) stand-ins.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_store.h"

namespace lyrvan::config {

inline constexpr std::string_view kAppScheme = "lyrvan-app";
inline constexpr std::string_view kAppOrigin = "lyrvan-app://localhost";
inline constexpr std::string_view kAssetOrigin = "asset://localhost";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

// Placeholders a page may carry where a fresh nonce belongs (no page of this
// program has one today).
inline constexpr std::string_view kScriptNoncePlaceholder = "__LYRVAN_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__LYRVAN_STYLE_NONCE__";

struct PolicySettings {
    std::string service_domain;  // every https subdomain of it is a service host
    std::string webapp_host;     // named once more in connect-src
    bool loopback = false;       // admit http://127.0.0.1:* (tests, local service)
};

// The policy text: eight directives joined by "; ".
std::string policy_text(const PolicySettings& settings);

// A parsed policy: directives in the order they first appear, each with its
// sources in order. A directive named twice keeps its first occurrence.
struct Policy {
    std::vector<std::pair<std::string, std::vector<std::string>>> directives;

    static Policy parse(std::string_view text);
    std::string text() const;
    std::vector<std::string>* find(std::string_view name);
    const std::vector<std::string>* find(std::string_view name) const;
};

// Whether an http(s) address is admitted by SOURCES (one directive's source
// list) for a page of SELF_ORIGIN: 'self', scheme sources ("https:") and host
// sources ("https://*.example.com", "http://127.0.0.1:*"); a "*." host
// admits subdomains only. Source paths are not used by this program's policy
// and a source with one admits nothing.
bool sources_admit(const std::vector<std::string>& sources, std::string_view url, std::string_view self_origin);

// 64-bit numbers for nonces; the default reads the operating system's random
// source (getrandom).
using NonceSource = std::function<std::uint64_t()>;
std::uint64_t os_random_u64();

// Prepares an HTML file for serving: replaces every nonce placeholder in `body`
// by a fresh decimal nonce, and returns the Content-Security-Policy header
// value with the nonces and `hashes` appended to script-src / style-src.
// A path that does not end in ".html" gets no header (and `body` is untouched).
std::optional<std::string> serve(std::string_view policy, std::string_view path, std::vector<std::uint8_t>& body,
                                 std::span<const ScriptHash> hashes, const NonceSource& nonce = os_random_u64);

// The same with the page's hashes taken from the store (csp_hashes).
std::optional<std::string> serve(std::string_view policy, std::string_view path, std::vector<std::uint8_t>& body,
                                 const AssetStore& store, const NonceSource& nonce = os_random_u64);

}  // namespace lyrvan::config
