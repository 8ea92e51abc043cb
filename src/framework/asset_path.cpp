/*
 * Turns the path of an asset request into a store key in two passes: it decodes the escapes first
 * and splits into components afterwards, so an escaped dot or slash is judged exactly like a plain
 * one.
 */
#include "asset_path.h"


namespace lyrvan::fw {

namespace {
// Gives -1 for anything but a hex digit, which lets the caller test both digits before it decodes.
int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> asset_key(std::string_view request_path) {
    std::string decoded;
    for (size_t i = 0; i < request_path.size(); ++i) {
        char c = request_path[i];
        // A "%" without two hex digits after it stays as written. Decoding happens once: "%252e"
        // becomes "%2e", not ".".
        if (c == '%' && i + 2 < request_path.size() && hexval(request_path[i + 1]) >= 0 &&
            hexval(request_path[i + 2]) >= 0) {
            decoded += static_cast<char>(hexval(request_path[i + 1]) * 16 + hexval(request_path[i + 2]));
            i += 2;
        } else {
            decoded += c;
        }
    }
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    if (!decoded.empty() && decoded.back() == '/') decoded.pop_back();
    std::string key;
    size_t i = 0;
    while (i < decoded.size()) {
        size_t j = decoded.find('/', i);
        if (j == std::string::npos) j = decoded.size();
        std::string_view seg(decoded.data() + i, j - i);
        // Compares the whole decoded component, so "/%2e%2e/x" ends here while a name such as
        // "..a" passes.
        if (seg == "..") return std::nullopt;
        if (!seg.empty() && seg != ".") {
            key += '/';
            key.append(seg);
        }
        i = j + 1;
    }
    // Reached by "", "/" and "/./", which leave no component.
    if (key.empty()) return std::string("/index.html");
    return key;
}

std::string asset_fallback_text(std::string_view key) {
    return "Asset `" + std::string(key) + "` not found; fallback to index.html";
}

}  // namespace lyrvan::fw
