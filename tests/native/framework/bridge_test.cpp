// The bridge's wire format, asset-scheme keys, event listeners and download
// names.
#include <gtest/gtest.h>

#include <set>

#include "framework/asset_path.h"
#include "framework/bridge_script.h"
#include "framework/download_name.h"
#include "framework/events.h"

using namespace lyrvan::fw;

TEST(BridgeMessage, ReadsKeyCommandAndPayloadKeepingMemberOrder) {
    auto m = parse_bridge_message(R"({"k":"abc","c":"kv_set","p":{"z":1,"a":2}})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->key, "abc");
    EXPECT_EQ(m->command, "kv_set");
    EXPECT_EQ(std::get<Json>(m->payload).dump(), R"({"z":1,"a":2})");

    auto b = parse_bridge_message(R"({"k":"abc","c":"kv_get","b":true,"p":[0,255,7]})");
    ASSERT_TRUE(b);
    EXPECT_EQ(std::get<Bytes>(b->payload).data, (std::vector<unsigned char>{0, 255, 7}));

    auto keyless = parse_bridge_message(R"({"c":"plugin:shell|open","p":{"path":"https://x"}})");
    ASSERT_TRUE(keyless);
    EXPECT_EQ(keyless->key, "");

    for (const char* bad : {"", "not json", "[]", R"({"k":"a"})", R"({"c":5})", R"({"c":"x","b":true,"p":[256]})"})
        EXPECT_FALSE(parse_bridge_message(bad)) << bad;
}

TEST(BridgeMessage, AnswersAndDiagnostics) {
    EXPECT_EQ(encode_answer(Answer::success(Json::parse(R"({"os":"linux","arch":"x86_64"})"))),
              R"(0{"os":"linux","arch":"x86_64"})");
    EXPECT_EQ(encode_answer(Answer::failure("Command x not found")), R"(1"Command x not found")");
    EXPECT_EQ(encode_answer(Answer::success(nullptr)), "0null");
    // Invalid UTF-8 in an answer is replaced, never thrown.
    EXPECT_EQ(encode_answer(Answer::success(Json(std::string("a\xff")))), "0\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(printable_command("kv_get\n\x1b[2J"), "kv_get\\x0a\\x1b[2J");
    EXPECT_EQ(printable_command(std::string(200, 'x')).size(), 83u);

    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) keys.insert(random_token());
    EXPECT_EQ(keys.size(), 50u);
    EXPECT_EQ(random_token().size(), 32u);
}

TEST(AssetKey, TrailingSlashEmptyPartsAndTheRoot) {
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
    EXPECT_EQ(got[0].handler, 7u);
    reg.unlisten("deep-link-args", a);  // wrong event: kept
    EXPECT_EQ(reg.listeners_of("deep-link://new-url").size(), 2u);
    reg.unlisten("deep-link://new-url", a);
    EXPECT_EQ(reg.listeners_of("deep-link://new-url").size(), 1u);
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
    EXPECT_EQ(s, R"(window["__d"]&&window["__d"](9,{"event":"e","id":5,"payload":"</script>\");alert(1)//"});)");
}

TEST(DownloadName, PlainNamesMadeUnique) {
    EXPECT_EQ(safe_file_name("../../etc/passwd"), "passwd");
    EXPECT_EQ(safe_file_name("..\\x.txt"), "x.txt");
    EXPECT_EQ(safe_file_name(".bashrc"), "bashrc");
    EXPECT_EQ(safe_file_name(""), "download");
    EXPECT_EQ(safe_file_name("a\nb.pdf"), "ab.pdf");
    std::set<std::string> taken{"/dl/report.pdf", "/dl/report (1).pdf"};
    auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(unique_path("/dl", "report.pdf", exists), "/dl/report (2).pdf");
    EXPECT_EQ(unique_path("/dl/", "notes", exists), "/dl/notes");
    taken.insert("/dl/notes");
    EXPECT_EQ(unique_path("/dl", "notes", exists), "/dl/notes (1)");
}
