/*
 * Sorts addresses by what parse_url makes of them, so a decision rests on the parsed form and not
 * on the raw text.
 */
#include "link_policy.h"

#include "url.h"

namespace lyrvan::fw {

bool is_external_address(std::string_view url) {
    auto u = parse_url(url);
    if (!u) return false;
    if (u->scheme == "http" || u->scheme == "https") return u->host && !u->host->empty();
    return u->scheme == "mailto" || u->scheme == "tel";
}

std::optional<std::string> external_address_text(std::string_view url) {
    if (!is_external_address(url)) return std::nullopt;
    // The check above has already parsed this text, so the result holds a value.
    return parse_url(url)->serialize();
}

std::string own_page_uri(std::string_view own_origin, std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // Leading slashes are gone by now, so "//a.html" and "a.html" give the same address.
    return std::string(own_origin) + "/" + std::string(path);
}

std::string foreign_window_text(std::string_view url) {
    return "refused to open a window on `" + std::string(url) + "`: a window shows only the program's own page";
}

std::string origin_of(std::string_view url) {
    auto u = parse_url(url);
    return u ? u->origin() : std::string("null");
}

bool main_frame_may_navigate(std::string_view page_origin, std::string_view target) {
    std::string o = origin_of(target);
    // "null" marks an address without a usable origin. Two of those must not count as the same,
    // even when page_origin is "null" too.
    return o != "null" && o == page_origin;
}

}  // namespace lyrvan::fw
