// "api_fetch": one HTTP/1.1 request on the page's behalf, answered as
// {"status":N,"body":"…"}. Blocking; safe to call from any number of worker
// threads at once (each call has its own client and connections).
#pragma once

#include <stop_token>

#include <nlohmann/json.hpp>

#include "commands/fetch_request.h"
#include "commands/host_policy.h"

namespace lyrvan {

inline constexpr int kMaxRedirects = 10;

// Only http(s) URLs of the policy's hosts are reached, and every redirect
// target is checked the same way before it is followed. There is no time
// limit; STOP ends a request at once (the program is closing), failing it
// with kCancelledText.
Result<nlohmann::ordered_json> api_fetch(const FetchReq& req);
Result<nlohmann::ordered_json> api_fetch(const FetchReq& req, const HostPolicy& policy, std::stop_token stop = {});

}  // namespace lyrvan
