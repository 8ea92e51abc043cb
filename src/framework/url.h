// Absolute URLs read the way browsers read them (the WHATWG URL rules, without
// a base URL and without international domain names), for deep links and
// navigation decisions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyrvan::fw {

struct Url {
    std::string scheme;  // lower case, without ":"
    std::string username, password;
    std::optional<std::string> host;
    std::optional<unsigned> port;  // absent when default for the scheme
    bool opaque_path = false;
    std::string opaque;             // the path when opaque_path
    std::vector<std::string> path;  // segments otherwise
    std::optional<std::string> query, fragment;

    bool special() const;
    std::string serialize() const;
    // "scheme://host[:port]" for hierarchical URLs with a host, else "null".
    std::string origin() const;
};

std::optional<Url> parse_url(std::string_view input);

}  // namespace lyrvan::fw
