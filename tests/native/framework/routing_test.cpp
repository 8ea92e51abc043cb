// Argument extraction and the plug-in list: the texts a page sees when it
// calls a command wrongly, and registration order.
#include <gtest/gtest.h>

#include "framework/command_args.h"
#include "framework/plugin.h"

using namespace lyrvan::fw;

// Feeds small JSON payloads to extract_command_arg and compares the complete error text or the
// value, so a change of wording fails here. Each row goes from JSON text through Payload to a
// result, and its `expected` column decides which of the two outcomes is checked. The second half
// covers the order and lookup rules of PluginList, using a stub plug-in whose tag tells two
// instances of the same name apart.
TEST(ExtractCommandArg, ErrorTextsNameKeyCommandAndWhatWasFound) {
    // A payload that is an array or a bare string is reported as a missing key, not as a wrong
    // type, and `Key` does not satisfy `key`. Numbers keep their JSON kind: 2.0 is called a
    // floating point, not an integer.
    struct Case {
        const char* payload;  // JSON text, or nullptr for a bytes payload
        const char* key;
        const char* expected;  // error text, or the string value prefixed with "="
    } cases[] = {
        {R"({"value":"x"})", "key", "invalid args `key` for command `kv_set`: command kv_set missing required key key"},
        {R"({"key":"k"})", "value", "invalid args `value` for command `kv_set`: command kv_set missing required key value"},
        {R"({"key":5})", "key", "invalid args `key` for command `kv_set`: invalid type: integer `5`, expected a string"},
        {R"({"key":-7})", "key", "invalid args `key` for command `kv_set`: invalid type: integer `-7`, expected a string"},
        {R"({"key":1.5})", "key", "invalid args `key` for command `kv_set`: invalid type: floating point `1.5`, expected a string"},
        {R"({"key":2.0})", "key", "invalid args `key` for command `kv_set`: invalid type: floating point `2.0`, expected a string"},
        {R"({"key":true})", "key", "invalid args `key` for command `kv_set`: invalid type: boolean `true`, expected a string"},
        {R"({"key":null})", "key", "invalid args `key` for command `kv_set`: invalid type: null, expected a string"},
        {R"({"key":[1]})", "key", "invalid args `key` for command `kv_set`: invalid type: sequence, expected a string"},
        {R"({"key":{}})", "key", "invalid args `key` for command `kv_set`: invalid type: map, expected a string"},
        {R"([1,2])", "key", "invalid args `key` for command `kv_set`: command kv_set missing required key key"},
        {R"("key")", "key", "invalid args `key` for command `kv_set`: command kv_set missing required key key"},
        {R"({"Key":"k"})", "key", "invalid args `key` for command `kv_set`: command kv_set missing required key key"},
        {nullptr, "key", "invalid args `key` for command `kv_set`: command kv_set expected a value for key key but the IPC call used a bytes payload"},
        {R"({"key":"","app":1})", "key", "="},
        {R"({"key":"a\u0000b"})", "key", "=a\0b"},
    };
    for (const auto& c : cases) {
        Payload p = c.payload ? Payload(Json::parse(c.payload)) : Payload(Bytes{{1, 2}});
        auto r = extract_command_arg("kv_set", c.key, p);
        std::string expected = c.expected;
        // The expected text is a C string, so the row with a NUL arrives here cut to `=a`. It is
        // rebuilt with its length of 4 so that the bytes from the NUL on are compared too.
        if (expected == "=a") expected = std::string("=a\0b", 4);
        SCOPED_TRACE(c.payload ? c.payload : "<bytes>");
        // Error texts start with `invalid args`, so a leading `=` cannot be confused with one. A
        // lone `=` expects the empty string, which is a valid value and not a missing key.
        if (expected[0] == '=') {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(r.value(), expected.substr(1));
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), expected);
        }
    }
}

namespace {
struct Named : Plugin {
    std::string n;
    int tag;
    // Inside the initialiser's parentheses `n` and `tag` mean the parameters, which hide the
    // members of the same name.
    Named(std::string n, int tag) : n(std::move(n)), tag(tag) {}
    std::string name() const override { return n; }
};
}  // namespace

TEST(PluginList, RegisteringANameAgainReplacesAndMovesItToTheEnd) {
    PluginList list;
    for (auto n : {"single-instance", "shell", "dialog", "fs"}) list.add(std::make_unique<Named>(n, 1));
    // Tag 2 marks the newcomer. Finding it below proves that the old object was replaced, not just
    // moved to the end.
    list.add(std::make_unique<Named>("shell", 2));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"single-instance", "dialog", "fs", "shell"}));
    // The downcast holds because the list was filled with Named objects only.
    EXPECT_EQ(static_cast<Named*>(list.find("shell"))->tag, 2);
    // An unknown name gives a null pointer, so callers have to check the result before using it.
    EXPECT_EQ(list.find("store"), nullptr);
}
