/*
 * Checks separate helpers, each by itself: reading the request record from JSON, the character
 * rules for methods and headers, the choice of hosts that are admitted, and the decoding of bytes
 * into valid UTF-8. Much of it is tables whose rows are compared with exact texts or a plain yes
 * or no, and no test shares state with another.
 */
#include "commands/fetch_request.h"

#include <gtest/gtest.h>

#include "commands/host_policy.h"
#include "commands/utf8.h"

namespace lyrvan {
namespace {

using Json = nlohmann::ordered_json;

TEST(ParseFetchReq, ReaderErrorTexts) {
    struct Case {
        const char* req;
        // nullptr: the request must be accepted.
        const char* error;
    } cases[] = {
        {R"({})", "missing field `url`"},
        {R"({"method":"GET"})", "missing field `url`"},
        {R"({"url":5})", "invalid type: integer `5`, expected a string"},
        {R"({"url":null})", "invalid type: unit value, expected a string"},
        {R"({"url":"u","method":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"url":"u","body":1.5})", "invalid type: floating point `1.5`, expected a string"},
        {R"({"url":"u","body":2.0})", "invalid type: floating point `2.0`, expected a string"},
        {R"({"url":"u","headers":[]})", "invalid type: sequence, expected a map"},
        {R"({"url":"u","headers":"x"})", "invalid type: string \"x\", expected a map"},
        {R"({"url":"u","headers":{"a":{}}})", "invalid type: map, expected a string"},
        {R"({"url":"u","headers":{"a":null}})", "invalid type: unit value, expected a string"},
        // Members are read in document order: the first bad one is reported,
        // even before a missing "url".
        {R"({"method":-3})", "invalid type: integer `-3`, expected a string"},
        {R"({"body":7,"url":8})", "invalid type: integer `7`, expected a string"},
        {R"("https://a")", "invalid type: string \"https://a\", expected struct FetchReq"},
        {R"(null)", "invalid type: unit value, expected struct FetchReq"},
        {R"(12)", "invalid type: integer `12`, expected struct FetchReq"},
        {R"(false)", "invalid type: boolean `false`, expected struct FetchReq"},
        {R"([])", "invalid length 0, expected struct FetchReq with 4 elements"},
        {R"(["u"])", "invalid length 1, expected struct FetchReq with 4 elements"},
        {R"(["u",null,null])", "invalid length 3, expected struct FetchReq with 4 elements"},
        {R"(["u",null,null,null,null])", "invalid length 5, expected fewer elements in array"},
        {R"([1,null,null,null])", "invalid type: integer `1`, expected a string"},
        {R"(["u",2])", "invalid type: integer `2`, expected a string"},
        {R"(["u",null,[],null,null])", "invalid type: sequence, expected a map"},
        {R"({"url":"say \"hi\"\n","body":{}})", "invalid type: map, expected a string"},
        {R"({"url":["say \"hi\"\n"]})", "invalid type: sequence, expected a string"},
        {R"({"url":{"a":1}})", "invalid type: map, expected a string"},
        {R"({"url":"u","method":"say \"hi\"\n\u0001"})", nullptr},
        {R"({"url":"u","headers":"a\"\\\n\t\u0001"})",
         "invalid type: string \"a\\\"\\\\\\n\\t\\u{1}\", expected a map"},
    };
    for (const auto& c : cases) {
        const auto r = parse_fetch_req(Json::parse(c.req));
        if (!c.error) {
            EXPECT_TRUE(r.ok()) << c.req;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.req;
        EXPECT_EQ(r.error(), c.error) << c.req;
    }
}

TEST(ParseFetchReq, ObjectAndArrayFormsReadTheSameRecord) {
    // The unknown member timeout is skipped, and a null member counts as absent.
    const auto object = parse_fetch_req(Json::parse(R"({"url":"https://a.lyrvan.io/x","timeout":5,"headers":null,"body":null})"));
    const auto array = parse_fetch_req(Json::parse(R"(["https://a.lyrvan.io/x",null,null,null])"));
    for (const auto* r : {&object, &array}) {
        ASSERT_TRUE(r->ok());
        EXPECT_EQ((*r)->url, "https://a.lyrvan.io/x");
        EXPECT_FALSE((*r)->method || (*r)->headers || (*r)->body);
    }
    // The array form goes by position: url, method, headers, body.
    const auto full = parse_fetch_req(Json::parse(R"(["u","PATCH",{"b":"2","a":""},"{}"])"));
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(*full->method, "PATCH");
    EXPECT_EQ(*full->body, "{}");
    ASSERT_EQ(full->headers->size(), 2u);
    // Document order survives: b stays before a, which a sorted map would swap.
    EXPECT_EQ(full->headers->at(0), (std::pair<std::string, std::string>{"b", "2"}));
    // A plain (sorted) JSON value is accepted too.
    EXPECT_TRUE(parse_fetch_req(nlohmann::json::parse(R"({"url":"u"})")).ok());
}

TEST(FetchTokens, MethodsNamesAndValues) {
    // Letter case does not matter, and the last entry shows the punctuation a token may hold.
    for (const char* m : {"GET", "get", "PROPFIND", "M-SEARCH", "x!#$%&'*+.^_`|~1"}) EXPECT_TRUE(is_http_method_token(m)) << m;
    for (const char* m : {"", "GE T", "GET\n", "G(ET", "Ä"}) EXPECT_FALSE(is_http_method_token(m)) << m;
    EXPECT_TRUE(is_header_value("a\tb \xC3\xA4"));
    EXPECT_TRUE(is_header_value(""));
    // CR and LF would end the header line early; DEL and U+0001 are refused as control characters,
    // while the tab above is accepted.
    for (const char* v : {"a\nb", "a\rb", "\x7f", "\x01"}) EXPECT_FALSE(is_header_value(v)) << v;
    EXPECT_FALSE(is_header_name("x y"));
    EXPECT_FALSE(is_header_name(""));
    EXPECT_FALSE(is_header_name("a:b"));
}

TEST(HostPolicy, ServiceHostsOnly) {
    const HostPolicy release{"lyrvan.io", "app.lyrvan.io", false};
    const HostPolicy loopback{"lyrvan.io", "app.lyrvan.io", true};
    struct Case {
        const char* scheme;
        const char* host;
        bool release, loopback;
    } cases[] = {
        {"https", "app.lyrvan.io", true, true},
        {"https", "api.eu.lyrvan.io", true, true},
        {"https", "APP.Lyrvan.IO", true, true},
        {"https", "lyrvan.io", false, false},
        {"http", "app.lyrvan.io", false, false},
        {"https", "evillyrvan.io", false, false},
        {"https", "app.lyrvan.io.evil.com", false, false},
        {"https", "app.lyrvan.io.", false, false},
        {"http", "127.0.0.1", false, true},
        {"https", "127.0.0.1", false, true},
        {"http", "localhost", false, false},
        {"http", "127.0.0.2", false, false},
        {"ftp", "127.0.0.1", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host_admitted(release, c.scheme, c.host), c.release) << c.scheme << "://" << c.host;
        EXPECT_EQ(host_admitted(loopback, c.scheme, c.host), c.loopback) << c.scheme << "://" << c.host;
    }
}

// One U+FFFD stands for the longest start of a sequence that could still have become valid. E2 82
// is such a start and gives one; E0 may not be followed by 80, so E0 80 AF gives three. In the
// last row F1 80 80, E1 80 and C2 are three broken starts, so six bytes give three.
TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart) {
    struct Case {
        // Some literals are split because a hex escape would take a following b or A as another
        // digit.
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"\xC3\xA4\xF0\x9F\x98\x80", "\xC3\xA4\xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\xE2\x82", "\uFFFD"},                          // truncated three-byte: one
        {"\xE2\x82" "A", "\uFFFD" "A"},
        {"\xF0\x9F\x98", "\uFFFD"},                      // truncated four-byte: one
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},          // overlong: each byte
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},          // surrogate: each byte
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\x80\x80", "\uFFFD\uFFFD"},
        {"\xF1\x80\x80\xE1\x80\xC2", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
        // Valid input must come through unchanged and invalid input must not, so one comparison
        // checks both functions.
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << testing::PrintToString(c.in);
    }
}

}  // namespace
}  // namespace lyrvan
