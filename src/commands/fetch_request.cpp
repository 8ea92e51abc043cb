/*
 * Turns a JSON value into a FetchReq, or into an error text that names what was found and what was
 * expected. Both JSON flavours run through one template, which takes an object or a four-element
 * array and stops at the first bad member. The member readers answer an empty optional on success,
 * so a filled one is the error to pass up. The method and header checks at the end stand apart:
 * parsing does not call them, so a parsed request can still hold a malformed method or header.
 */
#include "commands/fetch_request.h"

#include <charconv>
#include <cstdio>

namespace lyrvan {
namespace {

template <class Json>
std::string describe(const Json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null:
            return "unit value";
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        case nlohmann::json::value_t::boolean:
            return std::string("boolean `") + (v.template get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_integer:
            return "integer `" + std::to_string(v.template get<std::int64_t>()) + "`";
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + std::to_string(v.template get<std::uint64_t>()) + "`";
        case nlohmann::json::value_t::number_float: {
            // Shortest text that reads back as the same number, never in
            // exponent form, always with a decimal point.
            char buf[400];
            // to_chars writes no terminating NUL, so the text is cut at `end`. Fixed form of a
            // double can run past 300 characters, which is why the buffer is this large.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.template get<double>(), std::chars_format::fixed);
            std::string text = ec == std::errc() ? std::string(buf, end) : v.dump();
            // A whole number comes out bare: 100.0 gives "100" and becomes "100.0", while 1.5
            // already has its point.
            if (text.find('.') == std::string::npos) text += ".0";
            return "floating point `" + text + "`";
        }
        case nlohmann::json::value_t::string: {
            const auto& s = v.template get_ref<const std::string&>();
            std::string out = "string \"";
            for (std::size_t i = 0; i < s.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(s[i]);
                switch (c) {
                    case '"': out += "\\\""; break;
                    case '\\': out += "\\\\"; break;
                    case '\n': out += "\\n"; break;
                    case '\r': out += "\\r"; break;
                    case '\t': out += "\\t"; break;
                    case '\0': out += "\\0"; break;
                    default:
                        if (c < 0x20 || c == 0x7f) {
                            char esc[16];
                            std::snprintf(esc, sizeof esc, "\\u{%x}", c);
                            out += esc;
                        } else if (c == 0xC2 && i + 1 < s.size() &&
                                   static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
                            char esc[16];
                            std::snprintf(esc, sizeof esc, "\\u{%x}", static_cast<unsigned char>(s[i + 1]));
                            out += esc;
                            ++i;
                        } else {
                            // Bytes of other multi-byte characters pass through one by one, which
                            // leaves the character intact.
                            out += static_cast<char>(c);
                        }
                }
            }
            return out + "\"";
        }
        default:
            return "value";
    }
}

// For the number 5 where text is needed this gives "invalid type: integer `5`, expected a string".
template <class Json>
Error invalid_type(const Json& found, const char* expected) {
    return make_error("invalid type: " + describe(found) + ", expected " + expected);
}

// Null leaves `out` as it was. In a fresh FetchReq that is empty, so an explicit null and a
// missing member end up the same.
template <class Json>
std::optional<Error> read_optional_string(const Json& v, std::optional<std::string>& out) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.template get<std::string>();
    return std::nullopt;
}

template <class Json>
std::optional<Error> read_headers(const Json& v, std::optional<std::vector<std::pair<std::string, std::string>>>& out) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_object()) return invalid_type(v, "a map");
    // Collected aside and moved over at the end, so `out` is set only when every value is a
    // string. An empty map gives an empty list, which differs from the unset result of null.
    std::vector<std::pair<std::string, std::string>> headers;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it.value().is_string()) return invalid_type(it.value(), "a string");
        headers.emplace_back(it.key(), it.value().template get<std::string>());
    }
    out = std::move(headers);
    return std::nullopt;
}

template <class Json>
Result<FetchReq> parse(const Json& v) {
    FetchReq req;
    if (v.is_object()) {
        // Members are read in the order they stand, so the first bad one is
        // the one reported; a missing "url" is noticed only at the end.
        bool have_url = false;
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& key = it.key();
            const Json& member = it.value();
            std::optional<Error> e;
            if (key == "url") {
                // Unlike the optional members, "url" may not be null: that fails with "unit value"
                // as the type found.
                if (!member.is_string()) return invalid_type(member, "a string");
                req.url = member.template get<std::string>();
                have_url = true;
            } else if (key == "method") {
                e = read_optional_string(member, req.method);
            } else if (key == "headers") {
                e = read_headers(member, req.headers);
            } else if (key == "body") {
                e = read_optional_string(member, req.body);
            }
            // Unknown keys reach this point with `e` still empty and are skipped.
            if (e) return *e;
        }
        if (!have_url) return make_error("missing field `url`");
        return req;
    }
    if (v.is_array()) {
        const std::size_t n = v.size();
        // `i` is both the index of the first absent element and the number of elements present.
        const auto too_short = [&](std::size_t i) {
            return make_error("invalid length " + std::to_string(i) + ", expected struct FetchReq with 4 elements");
        };
        // Length and type checks alternate, so elements are judged strictly from left to right:
        // [5] fails for the type of its first element, and only ["x"] fails with length 1.
        if (n < 1) return too_short(0);
        if (!v[0].is_string()) return invalid_type(v[0], "a string");
        req.url = v[0].template get<std::string>();
        if (n < 2) return too_short(1);
        if (auto e = read_optional_string(v[1], req.method)) return *e;
        if (n < 3) return too_short(2);
        if (auto e = read_headers(v[2], req.headers)) return *e;
        if (n < 4) return too_short(3);
        if (auto e = read_optional_string(v[3], req.body)) return *e;
        // Surplus elements are noticed last; a bad type among the first four is reported before
        // them.
        if (n > 4) return make_error("invalid length " + std::to_string(n) + ", expected fewer elements in array");
        return req;
    }
    return invalid_type(v, "struct FetchReq");
}

// Spelled out as ranges instead of isalnum, so the locale has no say and bytes from 0x80 up are
// refused.
bool is_tchar(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~':
            return true;
        default:
            return false;
    }
}

}  // namespace

// Plain json iterates its keys sorted, so the overloads can report different members: for
// {"url":5,"body":6} this one names integer `5`, the other integer `6`, because "body" sorts
// before "url".
Result<FetchReq> parse_fetch_req(const nlohmann::ordered_json& value) { return parse(value); }
Result<FetchReq> parse_fetch_req(const nlohmann::json& value) { return parse(value); }

std::string describe_json_value(const nlohmann::ordered_json& value) { return describe(value); }
std::string describe_json_value(const nlohmann::json& value) { return describe(value); }

bool is_http_method_token(const std::string& method) {
    // Without this the loop would accept an empty method, having nothing to refuse.
    if (method.empty()) return false;
    for (unsigned char c : method) {
        if (!is_tchar(c)) return false;
    }
    return true;
}

// Header names and methods share one grammar, so a change to the token check affects both.
bool is_header_name(const std::string& name) { return is_http_method_token(name); }

bool is_header_value(const std::string& value) {
    // The loop variable must be unsigned: with a signed char, bytes from 0x80 up would be negative
    // and fail the test below as control characters.
    for (unsigned char c : value) {
        // CR and LF fall under this, so a value cannot end its header line and begin another. An
        // empty value passes.
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

}  // namespace lyrvan
