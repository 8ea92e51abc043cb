// Which addresses leave the program for the user's own applications, and
// which navigations the program's own page may make.
#pragma once

#include <string>
#include <string_view>

namespace lyrvan::fw {

// http and https addresses with a host, and mailto: and tel: addresses: the
// only kinds handed to the system's default application.
bool is_external_address(std::string_view url);

// Whether the page at PAGE_ORIGIN may move its main frame to TARGET: only
// within its own origin.
bool main_frame_may_navigate(std::string_view page_origin, std::string_view target);

// Origin of an address ("scheme://host[:port]"), or "null".
std::string origin_of(std::string_view url);

}  // namespace lyrvan::fw
