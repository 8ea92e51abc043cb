/*
 * Runs api_fetch against a loopback HTTP server and checks both sides: the JSON or error text the
 * caller gets, and the requests the server recorded. The shared route function picks its answer
 * from the request target, so a test chooses a status, body or redirect by the URL it builds; the
 * last two tests use handlers of their own that hold answers back. Each test starts its own
 * server, and recorded requests accumulate over the calls within a test, which is why they can be
 * counted exactly.
 */
#include "commands/api_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "commands/cancelled.h"
#include "loopback_server.h"

namespace lyrvan {
namespace {

using Json = nlohmann::ordered_json;
using lyrvan::testing::LoopbackServer;
using lyrvan::testing::RecordedRequest;
using lyrvan::testing::Reply;

const HostPolicy kPolicy{"lyrvan.io", "app.lyrvan.io", true};

// Routes: /status/N, /bytes (not UTF-8), /redirect/N (N more hops to /done),
// /to?<url> (a redirect to that URL), /see-other, /temporary; anything else 200 "ok".
Reply route(const RecordedRequest& r) {
    const std::string& t = r.target;
    // The number serves as both status and body text: /status/404 answers 404 with "status 404".
    // std::stoi throws on a target without digits, so tests must supply them.
    if (t.starts_with("/status/")) return Reply{std::stoi(t.substr(8)), {}, "status " + t.substr(8)};
    // The literal is split because a hex escape takes every hex digit that follows: "\xFFb" would
    // be read as one escape, not as the byte FF and a "b".
    if (t == "/bytes") return Reply{200, {{"Content-Type", "text/plain; charset=latin1"}}, "a\xFF" "b\xE2\x82" "c\xF0\x9F\x98\x80"};
    if (t == "/empty") return Reply{200, {}, ""};
    if (t.starts_with("/redirect/")) {
        // The Location is relative, so the client has to resolve it against the current URL.
        // /redirect/2 leads to /redirect/1, then to /redirect/0, which answers "done".
        const int n = std::stoi(t.substr(10));
        return n == 0 ? Reply{200, {}, "done"} : Reply{302, {{"Location", "/redirect/" + std::to_string(n - 1)}}, ""};
    }
    // The text after "/to?" becomes the Location unchanged, so it can name another host, port or
    // scheme.
    if (t.starts_with("/to?")) return Reply{302, {{"Location", t.substr(4)}}, ""};
    if (t == "/see-other") return Reply{303, {{"Location", "/landing"}}, ""};
    if (t == "/temporary") return Reply{307, {{"Location", "/landing"}}, ""};
    return Reply{200, {}, "ok"};
}

// Leaves method, headers and body unset, so a test sees the defaults unless it fills them in.
FetchReq get(std::string url) { return FetchReq{std::move(url), std::nullopt, std::nullopt, std::nullopt}; }

TEST(ApiFetch, UrlAloneSendsOnlyHostAndAccept) {
    LoopbackServer server(route);
    const auto r = api_fetch(get(server.url("/status/404")), kPolicy);
    ASSERT_TRUE(r.ok()) << r.error();
    // A 404 is an answer, compact, "status" before "body".
    EXPECT_EQ(r->dump(), R"({"status":404,"body":"status 404"})");

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].version, "HTTP/1.1");
    // The exact count catches any header added by default, and keeps the index below in range.
    ASSERT_EQ(reqs[0].headers.size(), 2u) << ::testing::PrintToString(reqs[0].headers);
    EXPECT_EQ(reqs[0].values("host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
    EXPECT_EQ(reqs[0].headers[1], (std::pair<std::string, std::string>{"accept", "*/*"}));
}

TEST(ApiFetch, MethodHeadersAndBodyGoOutAsGiven) {
    LoopbackServer server(route);
    FetchReq req = get(server.url("/echo"));
    req.method = "get";
    // Covers a mixed-case name, a tab inside a value, an empty value, a name given twice in
    // different case, and a caller's own Accept.
    req.headers = {{{"X-Mixed-Case", "v a\tl"}, {"x-empty", ""}, {"X-Twice", "1"}, {"x-twice", "2"},
                    {"Accept", "application/json"}}};
    // The accented letter takes two bytes in UTF-8, so these five characters make the content
    // length of 6 expected below.
    req.body = "h\xC3\xA9llo";
    ASSERT_TRUE(api_fetch(req, kPolicy).ok());

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const auto& seen = reqs[0];
    EXPECT_EQ(seen.method, "get") << "an extension method is sent verbatim";
    EXPECT_EQ(seen.body, "h\xC3\xA9llo");
    EXPECT_EQ(seen.values("content-length"), std::vector<std::string>{"6"});
    EXPECT_EQ(seen.values("x-empty"), std::vector<std::string>{""});
    // Repeated names stay separate values in the order given; they are neither joined nor
    // overwritten.
    EXPECT_EQ(seen.values("x-twice"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(seen.values("accept"), std::vector<std::string>{"application/json"});
    for (const auto& header : seen.headers) {
        const std::string& name = header.first;
        if (name != "Host" && name != "Content-Length") {
            std::string lower = name;
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(name, lower) << "names go out in lower case";
        }
    }
    EXPECT_EQ(seen.values("x-mixed-case"), std::vector<std::string>{"v a\tl"});
    // Even with a body, no content type is made up for the caller, and none of these other headers
    // is added.
    for (const char* absent : {"content-type", "user-agent", "accept-encoding", "expect", "transfer-encoding"}) {
        EXPECT_TRUE(seen.values(absent).empty()) << absent;
    }
}

// HEAD answers carry a length but no body; the call must not wait for one.
TEST(ApiFetch, HeadReturnsTheStatusAndAnEmptyBody) {
    LoopbackServer server(route);
    FetchReq head = get(server.url("/status/200"));
    head.method = "HEAD";
    EXPECT_EQ(api_fetch(head, kPolicy)->dump(), R"({"status":200,"body":""})");
    EXPECT_EQ(server.requests().at(0).method, "HEAD");
}

TEST(ApiFetch, RefusedBeforeAnythingIsSent) {
    LoopbackServer server(route);
    const std::string port = std::to_string(server.port());
    // Pairs a request with its whole error text. An address that parses but has another scheme is
    // named in the error; text that is no URL, or a bad header, gives the bare "builder error".
    // The NUL case builds its string with an explicit length, since a plain literal would end at
    // the NUL.
    struct Case {
        FetchReq req;
        std::string error;
    } cases[] = {
        {FetchReq{server.url("/x"), "", std::nullopt, std::nullopt}, "invalid HTTP method"},
        {FetchReq{server.url("/x"), "GE T", std::nullopt, std::nullopt}, "invalid HTTP method"},
        {get("ftp://h/x"), "builder error for url (ftp://h/x)"},
        {get("file:///etc/passwd"), "builder error for url (file:///etc/passwd)"},
        {get("mailto:a@b.c"), "builder error for url (mailto:a@b.c)"},
        {get("not a url"), "builder error"},
        {get("http://"), "builder error"},
        {get("/relative"), "builder error"},
        {get(server.url("/x") + std::string("\0", 1) + "y"), "builder error"},
        {FetchReq{server.url("/x"), std::nullopt, {{{"x-a", "line\nfeed"}}}, std::nullopt}, "builder error"},
        {FetchReq{server.url("/x"), std::nullopt, {{{"x-a", "cr\r"}}}, std::nullopt}, "builder error"},
        {FetchReq{server.url("/x"), std::nullopt, {{{"bad name", "v"}}}, std::nullopt}, "builder error"},
        // Only the service's hosts: other names of this machine, plain http
        // to a service host, the bare domain.
        {get("http://localhost:" + port + "/x"), "host not allowed for url (http://localhost:" + port + "/x)"},
        {get("http://127.0.0.2:" + port + "/x"), "host not allowed for url (http://127.0.0.2:" + port + "/x)"},
        {get("http://app.lyrvan.io/x"), "host not allowed for url (http://app.lyrvan.io/x)"},
        {get("https://lyrvan.io/"), "host not allowed for url (https://lyrvan.io/)"},
        {get("https://app.lyrvan.io@evil.example/"), "host not allowed for url (https://app.lyrvan.io@evil.example/)"},
    };
    for (const auto& c : cases) {
        const auto r = api_fetch(c.req, kPolicy);
        ASSERT_FALSE(r.ok()) << c.req.url;
        EXPECT_EQ(r.error(), c.error) << c.req.url;
    }
    // Several refused URLs carry this server's own port, so a request sent before the check could
    // show up here.
    EXPECT_TRUE(server.requests().empty()) << "nothing may reach the server";
}

// As the web platform reads URLs: outer blanks trimmed, tabs and line breaks
// dropped, inner spaces encoded; a raw blank never reaches the request line.
TEST(ApiFetch, UrlTextIsCleanedAsBrowsersDo) {
    LoopbackServer server(route);
    ASSERT_TRUE(api_fetch(get("  " + server.url("/a b?q=c d\n&e\t=f") + " "), kPolicy).ok());
    // The line break and tab vanish instead of being encoded: "d\n&e\t=f" arrives as "d&e=f".
    EXPECT_EQ(server.requests().at(0).target, "/a%20b?q=c%20d&e=f");
}

TEST(ApiFetch, BodyDecodedWithReplacementPerMaximalSubpart) {
    LoopbackServer server(route);
    // FF gives one replacement character, and the cut-off pair E2 82 gives one for both bytes, not
    // two. The latin1 charset in the answer's header is ignored; the valid four-byte character
    // survives.
    EXPECT_EQ(api_fetch(get(server.url("/bytes")), kPolicy).value()["body"], "a\uFFFD" "b\uFFFD" "c\xF0\x9F\x98\x80");
    EXPECT_EQ(api_fetch(get(server.url("/empty")), kPolicy)->dump(), R"({"status":200,"body":""})");
}

TEST(ApiFetch, RedirectsUpToTen) {
    LoopbackServer server(route);
    const auto ten = api_fetch(get(server.url("/redirect/10")), kPolicy);
    ASSERT_TRUE(ten.ok()) << ten.error();
    EXPECT_EQ(ten->dump(), R"({"status":200,"body":"done"})");
    // Ten redirects plus the final answer: /redirect/10 down to /redirect/0 makes eleven requests.
    EXPECT_EQ(server.requests().size(), 11u);

    const auto eleven = api_fetch(get(server.url("/redirect/11")), kPolicy);
    ASSERT_FALSE(eleven.ok());
    // The error names the address that sent the redirect too many, not its target: /redirect/1 is
    // the eleventh request, and its Location, /redirect/0, would be the eleventh hop.
    EXPECT_EQ(eleven.error(), "error following redirect for url (" + server.url("/redirect/1") + ")");
    EXPECT_EQ(server.requests().size(), 22u) << "the eleventh target is never requested";
}

TEST(ApiFetch, RedirectTargetsAreCheckedLikeTheFirstUrl) {
    LoopbackServer server(route);
    const std::string port = std::to_string(server.port());
    for (const std::string& target : std::vector<std::string>{"http://localhost:" + port + "/landing", "https://evil.example/x"}) {
        const auto r = api_fetch(get(server.url("/to?" + target)), kPolicy);
        ASSERT_FALSE(r.ok()) << target;
        // Here the error names the refused target, unlike the ftp case below, where it names the
        // redirecting URL.
        EXPECT_EQ(r.error(), "host not allowed for url (" + target + ")");
    }
    // A target that is no http(s) URL is not followed either.
    const auto ftp = api_fetch(get(server.url("/to?ftp://127.0.0.1/x")), kPolicy);
    ASSERT_FALSE(ftp.ok());
    EXPECT_EQ(ftp.error(), "error following redirect for url (" + server.url("/to?ftp://127.0.0.1/x") + ")");
    // The localhost target carries this server's port, so following it could have recorded
    // /landing here.
    for (const auto& req : server.requests()) EXPECT_TRUE(req.target.starts_with("/to?")) << req.target;
}

TEST(ApiFetch, RedirectMethodRulesAndCredentialsStayWithTheirOrigin) {
    LoopbackServer server(route), other(route);
    FetchReq post{server.url("/see-other"), "POST", {{{"content-type", "text/plain"}, {"authorization", "Bearer t"}}}, "data"};
    ASSERT_TRUE(api_fetch(post, kPolicy).ok());
    post.url = server.url("/temporary");
    ASSERT_TRUE(api_fetch(post, kPolicy).ok());
    auto reqs = server.requests();
    // Each call makes two requests, so indexes 1 and 3 are the ones sent after the redirects.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[1].method, "GET") << "303 turns into a GET without body";
    EXPECT_EQ(reqs[1].body, "");
    EXPECT_TRUE(reqs[1].values("content-type").empty());
    EXPECT_EQ(reqs[1].values("authorization"), std::vector<std::string>{"Bearer t"}) << "same origin keeps it";
    EXPECT_EQ(reqs[3].method, "POST") << "307 keeps method and body";
    EXPECT_EQ(reqs[3].body, "data");

    // The second server has the same host but another port, which is enough to make it a different
    // origin.
    post.url = server.url("/to?" + other.url("/landing"));
    ASSERT_TRUE(api_fetch(post, kPolicy).ok());
    const auto at_other = other.requests();
    ASSERT_EQ(at_other.size(), 1u);
    EXPECT_TRUE(at_other[0].values("authorization").empty()) << "another origin never sees the token";
}

TEST(ApiFetch, ConnectionFailureNamesTheUrl) {
    int port;
    {
        // The server lives only in this block; its port number is kept for a call made after the
        // server is gone.
        LoopbackServer gone(route);
        port = gone.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    const auto r = api_fetch(get(url), kPolicy);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "error sending request for url (" + url + ")");
}

// Calls share nothing and never wait for one another: the server holds every
// answer until all fifty requests are in flight at once.
TEST(ApiFetch, FiftyCallsRunAtOnce) {
    constexpr int kCalls = 50;
    std::mutex mutex;
    std::condition_variable all_in;
    int arrived = 0;
    LoopbackServer server([&](const RecordedRequest&) {
        std::unique_lock lock(mutex);
        ++arrived;
        all_in.notify_all();
        // The limit keeps calls that wrongly wait for one another from hanging the test: the
        // handlers give up after 20 seconds, and the in-flight count below then fails.
        all_in.wait_for(lock, std::chrono::seconds(20), [&] { return arrived >= kCalls; });
        return Reply{200, {}, "slow"};
    });
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element without a lock and nothing is
    // reallocated under them.
    std::vector<std::string> answers(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        threads.emplace_back([&, i] {
            auto r = api_fetch(get(server.url("/slow/" + std::to_string(i))), kPolicy);
            answers[i] = r.ok() ? r->dump() : r.error();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(server.max_in_flight(), kCalls);
    for (const auto& a : answers) EXPECT_EQ(a, R"({"status":200,"body":"slow"})");
}

// There is no time limit, but a stop request (the program closing) ends a
// call that waits on a server that never answers, at once.
TEST(ApiFetch, AStopRequestEndsAWaitingCall) {
    std::mutex mutex;
    std::condition_variable cv;
    bool arrived = false, released = false;
    LoopbackServer server([&](const RecordedRequest&) {
        std::unique_lock lock(mutex);
        arrived = true;
        cv.notify_all();
        // Waits without a limit, so before the release below only the stop request can end the
        // call.
        cv.wait(lock, [&] { return released; });
        return Reply{200, {}, "too late"};
    });
    std::stop_source stop;
    Result<Json> r = make_error("not run");
    std::thread call([&] { r = api_fetch(get(server.url("/held")), kPolicy, stop.get_token()); });
    {
        std::unique_lock lock(mutex);
        // Stopping only after the request has arrived makes sure the call is already waiting for
        // its answer, not still about to start.
        cv.wait(lock, [&] { return arrived; });
    }
    stop.request_stop();
    call.join();  // before the server lets the answer go
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kCancelledText);
    {
        // Lets the held handler return. The server was declared after the mutex and the condition
        // variable, so it is destroyed before them.
        std::lock_guard lock(mutex);
        released = true;
    }
    cv.notify_all();
}

}  // namespace
}  // namespace lyrvan
