// The bridge's wire format and what it takes in, asset-scheme keys, event
// listeners and download names.
#include <gtest/gtest.h>

#include <set>

#include "framework/asset_path.h"
#include "framework/bridge_script.h"
#include "framework/download_name.h"
#include "framework/events.h"

using namespace lyrvan::fw;

// Exercises the text that passes between page and native side, and the small name rules around it.
// A message is first parsed on its own, then run through the intake, which looks at the key and
// the limits before it accepts, refuses or drops the text; answers go back as one status digit
// followed by JSON. The remaining tests cover asset keys, the event listener table with its
// delivery script, and download names. Files are not touched: name collisions are decided by a
// callback over a set of paths.
TEST(BridgeMessage, ReadsKeyCommandAndPayloadKeepingMemberOrder) {
    auto m = parse_bridge_message(R"({"k":"abc","c":"kv_set","p":{"z":1,"a":2}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->key, "abc");
    EXPECT_EQ(m->command, "kv_set");
    // "z" still comes before "a", so the payload type must keep insertion order; a sorting JSON
    // type would fail here.
    EXPECT_EQ(std::get<Json>(m->payload).dump(), R"({"z":1,"a":2})");

    auto b = parse_bridge_message(R"({"k":"abc","c":"kv_get","b":true,"p":[0,255,7]})");
    ASSERT_TRUE(b);
    // The flag "b" turns the array into raw bytes. Elements must fit a byte, so 255 passes while
    // the 256 in the list below is refused.
    EXPECT_EQ(std::get<Bytes>(b->payload).data, (std::vector<unsigned char>{0, 255, 7}));

    auto keyless = parse_bridge_message(R"({"c":"plugin:shell|open","p":{"path":"https://x"}})");
    ASSERT_TRUE(keyless);
    // Parsing does not judge the key: a message without one still parses and gets an empty key.
    // Comparing it with the run's key is the job of take_bridge_message.
    EXPECT_EQ(keyless->key, "");

    for (const char* bad : {"", "not json", "[]", R"({"k":"a"})", R"({"c":5})", R"({"c":"x","b":true,"p":[256]})"})
        EXPECT_FALSE(parse_bridge_message(bad)) << bad;
}

namespace {
const std::string kKey = "0123456789abcdef0123456789abcdef";
// Opens the object and ends after the comma, so the caller's text must supply the remaining
// members and the closing brace.
std::string keyed(const std::string& rest) { return R"({"k":")" + kKey + R"(",)" + rest; }
// Gives 2 * depth bytes, for example "[[[]]]" for 3.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
}  // namespace

// Only the run's key at the head of the text gets a message parsed: anything
// else is dropped unread, whatever its size or depth, and everything with the
// key is answered.
TEST(BridgeIntake, KeylessTextIsDroppedUnreadAndKeyedTextIsAlwaysAnswered) {
    struct Case {
        std::string what;
        std::string text;
        BridgeIntake::Kind kind;
        std::string detail;  // the note, the error, or the command accepted
    } cases[] = {
        {"a small call without the key", R"({"c":"platform_info","p":{}})", BridgeIntake::Dropped,
         "dropped a call of `platform_info` without the bridge key"},
        {"a forged key", R"({"k":"0123456789abcdef0123456789abcdee","c":"kv_get","p":{"key":"secret-arg"}})",
         BridgeIntake::Dropped, "dropped a call of `kv_get` without the bridge key"},
        {"the key later in the text", R"({"c":"kv_get","k":")" + kKey + R"("})", BridgeIntake::Dropped,
         "dropped a call of `kv_get` without the bridge key"},
        {"a short malformed text", "[[[", BridgeIntake::Dropped, "dropped a malformed command bridge message"},
        {"200,000 levels of nesting from a frame", R"({"c":"x","p":)" + nested(200000) + "}", BridgeIntake::Dropped,
         "dropped a command bridge message of 400014 bytes without the bridge key"},
        {"a call", keyed(R"("c":"kv_set","p":{"z":1,"a":2}})"), BridgeIntake::Accepted, "kv_set"},
        {"128 levels", keyed(R"("c":"x","p":)" + nested(127) + "}"), BridgeIntake::Accepted, "x"},
        {"129 levels", keyed(R"("c":"x","p":)" + nested(128) + "}"), BridgeIntake::Refused,
         "invalid command bridge message: nested deeper than 128 levels"},
        {"brackets inside strings do not count",
         keyed(R"("c":"x","p":{"s":"[[[\"[[[)" + std::string(300, '[') + R"("}})"), BridgeIntake::Accepted, "x"},
        {"a lone surrogate", keyed(R"("c":"kv_set","p":{"key":"a\ud800b","value":"v"}})"), BridgeIntake::Refused,
         "invalid command bridge message: not valid JSON"},
        {"no command", keyed(R"("p":{}})"), BridgeIntake::Refused, "invalid command bridge message: no command name"},
        {"cut short", keyed(R"("c":"kv_get","p":{)"), BridgeIntake::Refused,
         "invalid command bridge message: not valid JSON"},
    };
    // Two of the rows rest on arithmetic. The wrapper object counts as a level, so nested(127)
    // makes 128 levels and passes, while nested(128) makes 129 and is refused. The 400014 bytes
    // are 13 for the opening text, 400000 brackets and 1 closing brace.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        BridgeIntake in = take_bridge_message(c.text, kKey);
        ASSERT_EQ(in.kind, c.kind);
        // The kind decides which field holds the text to compare. All three are strings inside
        // `in`, so the reference stays valid for the rest of the loop body.
        const std::string& got = c.kind == BridgeIntake::Dropped   ? in.note
                                 : c.kind == BridgeIntake::Refused ? in.error
                                                                   : in.message.command;
        EXPECT_EQ(got, c.detail);
    }
    auto in = take_bridge_message(keyed(R"("c":"kv_set","p":{"z":1,"a":2}})"), kKey);
    EXPECT_EQ(in.message.key, kKey);
    EXPECT_EQ(std::get<Json>(in.message.payload).dump(), R"({"z":1,"a":2})");
    // Without a key of its own nothing gets in.
    EXPECT_EQ(take_bridge_message(R"({"k":"","c":"x"})", "").kind, BridgeIntake::Dropped);

    // The payload string is left open here and closed after the append. The filler alone is as
    // long as the limit, so the wrapper pushes the whole text over it.
    std::string large = keyed(R"("c":"x","p":")");
    large.append(kMaxBridgeMessageBytes, 'a');
    large += "\"}";
    auto big = take_bridge_message(large, kKey);
    // Refused, not dropped: the text starts with the right key, so its sender gets an error even
    // though it is too large.
    EXPECT_EQ(big.kind, BridgeIntake::Refused);
    EXPECT_EQ(big.error, "invalid command bridge message: larger than 64 MiB");
}

TEST(BridgeMessage, AnswersAndDiagnostics) {
    // The leading digit tells the page how to take the rest: 0 for a result, 1 for an error, each
    // followed by JSON.
    EXPECT_EQ(encode_answer(Answer::success(Json::parse(R"({"os":"linux","arch":"x86_64"})"))),
              R"(0{"os":"linux","arch":"x86_64"})");
    EXPECT_EQ(encode_answer(Answer::failure("Command x not found")), R"(1"Command x not found")");
    EXPECT_EQ(encode_answer(Answer::success(nullptr)), "0null");
    // Invalid UTF-8 in an answer is replaced, never thrown.
    EXPECT_EQ(encode_answer(Answer::success(Json(std::string("a\xff")))), "0\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(printable_command("kv_get\n\x1b[2J"), "kv_get\\x0a\\x1b[2J");
    // 80 characters are kept and a three-character mark is added for the cut.
    EXPECT_EQ(printable_command(std::string(200, 'x')).size(), 83u);

    std::set<std::string> keys;
    // The set folds equal tokens together, so 50 entries mean that no two were alike.
    for (int i = 0; i < 50; ++i) keys.insert(random_token());
    EXPECT_EQ(keys.size(), 50u);
    EXPECT_EQ(random_token().size(), 32u);
}

TEST(AssetKey, TrailingSlashEmptyPartsAndTheRoot) {
    // The "%2e%2e" row must be refused just like "..", so the check has to see the decoded path.
    // Letter case is kept, and empty parts vanish instead of being refused.
    struct Case {
        const char* req;
        const char* key;  // nullptr: refused
    } cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/app.js/", "/assets/app.js"},
        {"/assets//app.js", "/assets/app.js"},
        {"/assets/a%20b.css", "/assets/a b.css"},
        {"/Assets/App.JS", "/Assets/App.JS"},
        {"/a/../index.html", nullptr},
        {"/a/%2e%2e/index.html", nullptr},
        {"/a%00b", nullptr},
    };
    for (const auto& c : cases) {
        auto k = asset_key(c.req);
        if (!c.key) EXPECT_FALSE(k) << c.req;
        else EXPECT_EQ(k.value_or("<none>"), c.key) << c.req;
    }
    EXPECT_EQ(asset_fallback_text("/nope"), "Asset `/nope` not found; fallback to index.html");
}

TEST(EventRegistry, ListenersInOrderUnlistenByIdAndWebViewGone) {
    EventRegistry reg;
    auto a = reg.listen("deep-link://new-url", "main", 7);
    auto b = reg.listen("deep-link://new-url", "viewer-1", 3);
    auto c = reg.listen("deep-link-args", "main", 8);
    auto ls = reg.listen("x", "main", 1);
    EXPECT_NE(a, b);
    auto got = reg.listeners_of("deep-link://new-url");
    ASSERT_EQ(got.size(), 2u);
    // Registration order is kept: the first entry is the listener of "main", whose handler number
    // was 7.
    EXPECT_EQ(got[0].handler, 7u);
    // Removal needs event and id to match, so an id paired with another event's name leaves both
    // lists alone.
    reg.unlisten("deep-link-args", a);  // wrong event: kept
    EXPECT_EQ(reg.listeners_of("deep-link://new-url").size(), 2u);
    reg.unlisten("deep-link://new-url", a);
    EXPECT_EQ(reg.listeners_of("deep-link://new-url").size(), 1u);
    // Drops what "main" registered under any event name. The listener of "viewer-1" stays, which
    // is why one entry remains below.
    reg.forget_webview("main");
    EXPECT_TRUE(reg.listeners_of("deep-link-args").empty());
    EXPECT_EQ(reg.listeners_of("deep-link://new-url").size(), 1u);
    (void)c;
    (void)ls;

    for (const char* ok : {"deep-link://new-url", "deep-link-args", "a_b:c"}) EXPECT_TRUE(valid_event_name(ok));
    for (const char* bad : {"", "a b", "x;alert(1)", "é"}) EXPECT_FALSE(valid_event_name(bad));

    // The delivery script carries the payload as JSON, so no page text can
    // break out of it.
    std::string s = event_delivery_script("__d", EventListener{5, "e", "main", 9}, Json("</script>\");alert(1)//"));
    // 9 is the handler and 5 the listener id. The quote in the payload arrives escaped, so the
    // string literal does not end early, and the test before && skips the call when the page has
    // no such function.
    EXPECT_EQ(s, R"(window["__d"]&&window["__d"](9,{"event":"e","id":5,"payload":"</script>\");alert(1)//"});)");
}

namespace {
// Needed because std::string's fill constructor repeats a single char, while these characters take
// two or three bytes.
std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
}  // namespace

TEST(DownloadName, PlainNamesMadeUnique) {
    // The limit is 200 bytes with the extension included. ".docx" leaves 195 for the stem, so 97
    // two-byte characters (194) fit; ".pdf" leaves 196, so 65 three-byte ones (195) fit. In the
    // row with the space, the cut at 196 ends on that space, which is then trimmed to leave 195.
    struct Case {
        std::string suggested, name;
    } cases[] = {
        {"../../etc/passwd", "passwd"},
        {"..\\x.txt", "x.txt"},
        {".bashrc", "bashrc"},
        {"", "download"},
        {"a\nb.pdf", "ab.pdf"},
        {" . report.pdf . ", "report.pdf"},
        {"bad\xff\xfe.txt", "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
        // Long names lose the end of their stem, cut between characters and
        // trimmed after the cut; the extension stays.
        {std::string(195, 'a') + " " + std::string(20, 'b') + ".pdf", std::string(195, 'a') + ".pdf"},
        {times("\xC3\xA9", 150) + ".docx", times("\xC3\xA9", 97) + ".docx"},
        {times("\xE2\x82\xAC", 100) + ".pdf", times("\xE2\x82\xAC", 65) + ".pdf"},
        {std::string(300, 'x'), std::string(200, 'x')},
        {std::string(250, '.') + ".pdf", "pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.suggested), c.name) << c.suggested;
    std::set<std::string> taken{"/dl/report.pdf", "/dl/report (1).pdf"};
    // Captures the set by reference, so the path inserted further down counts as taken in the last
    // call.
    auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
    // The plain name and number 1 are taken, so 2 is the first free one. The number goes before
    // the extension.
    EXPECT_EQ(unique_path("/dl", "report.pdf", exists), "/dl/report (2).pdf");
    EXPECT_EQ(unique_path("/dl/", "notes", exists), "/dl/notes");
    taken.insert("/dl/notes");
    EXPECT_EQ(unique_path("/dl", "notes", exists), "/dl/notes (1)");
}
