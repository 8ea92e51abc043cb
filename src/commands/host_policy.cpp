/*
 * Decides whether a URL's scheme and host may be reached, by comparing lower-cased text with a
 * policy fixed at build time.
 */
#include "commands/host_policy.h"

#include <algorithm>
#include <cctype>

namespace lyrvan {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

const HostPolicy& build_host_policy() {
    static const HostPolicy policy{lower(LYRVAN_SERVICE_DOMAIN), lower(LYRVAN_WEBAPP_HOST), LYRVAN_LOOPBACK_HOSTS != 0};
    return policy;
}

// Only the arguments are lowered here; the policy's own names must already be lower case.
bool host_admitted(const HostPolicy& policy, std::string_view scheme_in, std::string_view host_in) {
    const std::string scheme = lower(scheme_in), host = lower(host_in);
    if (policy.loopback && host == "127.0.0.1" && (scheme == "http" || scheme == "https")) return true;
    if (scheme != "https" || host.empty()) return false;
    if (!policy.webapp_host.empty() && host == policy.webapp_host) return true;
    // A subdomain: at least one label before the domain; the bare domain is
    // not a service host.
    const std::string& domain = policy.service_domain;
    // With domain "ab.cd", "x.ab.cd" passes and "xxab.cd" fails on the dot. The size test comes
    // first and keeps the subtractions from wrapping.
    return !domain.empty() && host.size() > domain.size() + 1 &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

}  // namespace lyrvan
