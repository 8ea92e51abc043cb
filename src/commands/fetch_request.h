// The request record of "api_fetch" and how it is read from the page's JSON,
// with the reader's exact error texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/result.h"

namespace lyrvan {

struct FetchReq {
    std::string url;
    std::optional<std::string> method;
    // In the order the JSON object gave them; the wire order is not promised.
    std::optional<std::vector<std::pair<std::string, std::string>>> headers;
    std::optional<std::string> body;
};

// Accepts an object (keys "url", "method", "headers", "body"; others
// ignored) or an array of exactly four elements in that order. Errors read
// "missing field `url`", "invalid type: …, expected …" or
// "invalid length N, expected …"; the bridge puts its argument prefix before.
// Ordered JSON keeps the page's member order, which decides which of two bad
// members is reported.
Result<FetchReq> parse_fetch_req(const nlohmann::ordered_json& value);
Result<FetchReq> parse_fetch_req(const nlohmann::json& value);

// What a JSON value is, in the reader's words: "unit value", "sequence",
// "map", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"x\"".
std::string describe_json_value(const nlohmann::ordered_json& value);
std::string describe_json_value(const nlohmann::json& value);

// HTTP method token: one or more of the token characters of RFC 9110.
bool is_http_method_token(const std::string& method);
// Field name: a token; value: no control character except horizontal tab.
bool is_header_name(const std::string& name);
bool is_header_value(const std::string& value);

}  // namespace lyrvan
