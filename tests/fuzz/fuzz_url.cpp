// URL reading: every address accepted serialises to text that reads back as
// the same address, and what shell open hands on is such a text. The web
// addresses of the configuration keep the same promise.
#include "config/web_address.h"
#include "framework/link_policy.h"
#include "framework/url.h"
#include "fuzz_support.h"

using namespace lyrvan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::text(data, size);
    if (auto u = fw::parse_url(in)) {
        const std::string s = u->serialize();
        auto again = fw::parse_url(s);
        FUZZ_CHECK(again.has_value(), "%s", s.c_str());
        FUZZ_CHECK(again->serialize() == s, "%s -> %s", s.c_str(), again->serialize().c_str());
        FUZZ_CHECK(again->scheme == u->scheme && again->username == u->username && again->password == u->password &&
                       again->host == u->host && again->port == u->port && again->opaque_path == u->opaque_path &&
                       again->opaque == u->opaque && again->path == u->path && again->query == u->query &&
                       again->fragment == u->fragment,
                   "%s", s.c_str());
        FUZZ_CHECK(again->origin() == u->origin());
        // Credentials or a port never stand without a host.
        if (u->host && u->host->empty()) FUZZ_CHECK(u->username.empty() && u->password.empty() && !u->port);
    }
    if (auto t = fw::external_address_text(in)) {
        FUZZ_CHECK(fw::is_external_address(*t) && fw::external_address_text(*t) == t, "%s", t->c_str());
        FUZZ_CHECK(!t->empty() && t->front() != '-' && t->find_first_of("\t\r\n") == std::string::npos);
    }
    if (auto a = config::WebAddress::parse(in)) {
        auto again = config::WebAddress::parse(a->text());
        FUZZ_CHECK(again.ok() && *again == *a, "%s", a->text().c_str());
    }
    return 0;
}
