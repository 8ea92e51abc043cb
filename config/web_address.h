// A small parser for absolute web addresses (scheme://host[:port]/path?query#fragment),
// enough to check the fixed addresses of the configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checked.h"

namespace lyrvan::config {

struct WebAddress {
    std::string scheme;  // lower case
    std::string host;    // lower case; empty for schemes without an authority
    std::optional<std::uint16_t> port;
    std::string path;    // "/" at least for http(s)
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Refuses an address whose text() would read back as other parts.
    static Checked<WebAddress> parse(std::string_view text);
    std::string text() const;  // serialised form
    std::string origin() const;  // scheme://host[:port]
    bool operator==(const WebAddress&) const = default;
};

}  // namespace lyrvan::config
