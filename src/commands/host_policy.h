// Which hosts "api_fetch" may reach: the same as the page's own connection
// policy, so the command is no way around it.
#pragma once

#include <string>
#include <string_view>

namespace lyrvan {

struct HostPolicy {
    std::string service_domain;  // every subdomain of it, over https
    std::string webapp_host;     // over https
    bool loopback = false;       // adds http(s)://127.0.0.1 on any port
};

// The build's policy (LYRVAN_SERVICE_DOMAIN, LYRVAN_WEBAPP_HOST, LYRVAN_LOOPBACK).
const HostPolicy& build_host_policy();

// `scheme` and `host` as a URL parser gives them; compared without case.
bool host_admitted(const HostPolicy& policy, std::string_view scheme, std::string_view host);

}  // namespace lyrvan
