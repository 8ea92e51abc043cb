#include "download_name.h"

namespace lyrvan::fw {

namespace {

constexpr size_t kMaxName = 200;  // bytes, well under the usual 255 of a file system
constexpr size_t kMaxExtension = 20;

// Length of the well-formed UTF-8 sequence at s[i], or 0 for an ill-formed one.
size_t sequence_length(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0)) return 0;  // overlong, surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) return 0;  // overlong, above U+10FFFF
        return 4;
    }
    return 0;
}

bool is_blank_or_dot(char c) { return c == ' ' || c == '.'; }

void trim(std::string& s) {
    size_t b = 0;
    while (b < s.size() && is_blank_or_dot(s[b])) ++b;
    s.erase(0, b);
    while (!s.empty() && is_blank_or_dot(s.back())) s.pop_back();
}

// The longest prefix of S of at most MAX bytes that ends on a character
// boundary (S is well-formed UTF-8).
std::string_view cut(std::string_view s, size_t max) {
    if (s.size() <= max) return s;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested = suggested.substr(slash + 1);
    // Well-formed UTF-8 without control characters; an ill-formed byte
    // becomes U+FFFD.
    std::string out;
    for (size_t i = 0; i < suggested.size();) {
        const size_t n = sequence_length(suggested, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(suggested[i]);
        if (n > 1 || (c >= 0x20 && c != 0x7F)) out.append(suggested.substr(i, n));
        i += n;
    }
    trim(out);
    if (out.size() > kMaxName) {
        // Cut the stem, not the extension, and only between characters.
        std::string ext;
        if (auto dot = out.rfind('.'); dot != std::string::npos && dot > 0 && out.size() - dot <= kMaxExtension)
            ext = out.substr(dot);
        std::string stem(cut(std::string_view(out).substr(0, out.size() - ext.size()), kMaxName - ext.size()));
        trim(stem);
        out = (stem.empty() ? std::string("download") : stem) + ext;
    }
    return out.empty() ? "download" : out;
}

std::string unique_path(const std::string& dir, const std::string& name,
                        const std::function<bool(const std::string&)>& exists) {
    std::string base = dir;
    if (base.empty() || base.back() != '/') base += '/';
    std::string first = base + name;
    if (!exists(first)) return first;
    auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (unsigned n = 1;; ++n) {
        std::string p = base + stem + " (" + std::to_string(n) + ")" + ext;
        if (!exists(p)) return p;
    }
}

}  // namespace lyrvan::fw
