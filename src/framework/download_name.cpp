#include "download_name.h"

namespace lyrvan::fw {

std::string safe_file_name(std::string_view suggested) {
    auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested = suggested.substr(slash + 1);
    std::string out;
    for (unsigned char c : suggested)
        if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
    size_t b = out.find_first_not_of(". ");
    out = b == std::string::npos ? std::string() : out.substr(b);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    if (out.size() > 200) out.resize(200);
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
