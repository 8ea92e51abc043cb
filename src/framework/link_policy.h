// Which addresses leave the program for the user's own applications, and
// which navigations the program's own page may make.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lyrvan::fw {

// http and https addresses with a host, and mailto: and tel: addresses: the
// only kinds handed to the system's default application.
bool is_external_address(std::string_view url);

// The text to hand on for an external address: its serialised form, which
// is what the check read (blanks and controls the parser skips are gone).
// None when the address is not external.
std::optional<std::string> external_address_text(std::string_view url);

// Whether the page at PAGE_ORIGIN may move its main frame to TARGET: only
// within its own origin.
bool main_frame_may_navigate(std::string_view page_origin, std::string_view target);

// The address of PATH within the program's own page served at OWN_ORIGIN
// ("index.html" -> "lyrvan-app://localhost/index.html").
std::string own_page_uri(std::string_view own_origin, std::string_view path);

// "refused to open a window on `URL`: a window shows only the program's own page"
std::string foreign_window_text(std::string_view url);

// Origin of an address ("scheme://host[:port]"), or "null".
std::string origin_of(std::string_view url);

}  // namespace lyrvan::fw
