#include "link_policy.h"

#include "url.h"

namespace lyrvan::fw {

bool is_external_address(std::string_view url) {
    auto u = parse_url(url);
    if (!u) return false;
    if (u->scheme == "http" || u->scheme == "https") return u->host && !u->host->empty();
    return u->scheme == "mailto" || u->scheme == "tel";
}

std::string origin_of(std::string_view url) {
    auto u = parse_url(url);
    return u ? u->origin() : std::string("null");
}

bool main_frame_may_navigate(std::string_view page_origin, std::string_view target) {
    std::string o = origin_of(target);
    return o != "null" && o == page_origin;
}

}  // namespace lyrvan::fw
