/*
 * Checks kv_set, kv_get and kv_delete against an in-memory store that is passed in, so no real
 * keyring is touched. The store counts the calls it gets, which shows that a key or value over its
 * limit is refused before the store is asked. It can also be given raw bytes or told to fail, for
 * answers that kv_set itself would not bring about.
 */
#include "commands/kv_commands.h"

#include <gtest/gtest.h>

#include "commands/memory_credential_store.h"

namespace lyrvan {
namespace {

using Json = nlohmann::ordered_json;

const std::string kKeyTooLong = "Attribute 'user' is longer than platform limit of 513 chars";
// The 2560 are bytes of UTF-16, two to a unit, so a value may have at most 1280 units.
const std::string kValueTooLong = "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(KvCommands, KeyLimitInAllThreeCommandsBeforeTheStore) {
    // The limit counts UTF-8 bytes: 171 euro signs make 513 and pass, while 200 make 600 and fail
    // although 200 characters is well below 513.
    struct Case {
        std::string key;
        bool ok;
    } cases[] = {
        {std::string(513, 'k'), true},
        {std::string(514, 'k'), false},
        {repeat("\xE2\x82\xAC", 171), true},   // 513 bytes of three-byte characters
        {repeat("\xE2\x82\xAC", 200), false},  // 200 characters, 600 bytes
        {"", true},
    };
    for (const auto& c : cases) {
        // A fresh store per row starts the count at zero; three calls then mean one for each
        // command.
        MemoryCredentialStore store;
        const auto set = kv_set(store, c.key, "v");
        const auto get = kv_get(store, c.key);
        const auto del = kv_delete(store, c.key);
        if (c.ok) {
            EXPECT_TRUE(set.ok() && get.ok() && del.ok()) << c.key.size();
            EXPECT_EQ(store.calls(), 3);
        } else {
            for (const auto* r : {&set, &get, &del}) {
                ASSERT_FALSE(r->ok()) << c.key.size();
                EXPECT_EQ(r->error(), kKeyTooLong);
            }
            EXPECT_EQ(store.calls(), 0) << "the store must not be touched";
        }
    }
}

// A character outside the BMP takes two units, so 640 make exactly 1280 and pass, and 1279 letters
// plus one such character make 1281 and fail. The 1280 three-byte characters pass with 3840 UTF-8
// bytes, since each is one unit.
TEST(KvCommands, ValueLimitCountsUtf16Units) {
    struct Case {
        const char* what;
        std::string value;
        bool ok;
    } cases[] = {
        {"1280 ASCII", std::string(1280, 'v'), true},
        {"1281 ASCII", std::string(1281, 'v'), false},
        {"640 outside the BMP", repeat("\xF0\x9F\x98\x80", 640), true},
        {"641 outside the BMP", repeat("\xF0\x9F\x98\x80", 641), false},
        {"1280 three-byte BMP", repeat("\xE2\x82\xAC", 1280), true},
        {"1279 units plus one pair", std::string(1279, 'v') + "\xF0\x9F\x98\x80", false},
    };
    for (const auto& c : cases) {
        MemoryCredentialStore store;
        const auto set = kv_set(store, "k", c.value);
        EXPECT_EQ(set.ok(), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(kv_get(store, "k").value(), Json(c.value)) << c.what;
        } else {
            EXPECT_EQ(set.error(), kValueTooLong) << c.what;
            EXPECT_EQ(store.calls(), 0) << c.what;
        }
    }
}

TEST(KvCommands, EmptyValueIsNotMissingAndMissingIsNull) {
    MemoryCredentialStore store;
    EXPECT_EQ(kv_get(store, "never").value(), Json(nullptr));
    EXPECT_EQ(kv_delete(store, "never").value(), Json(nullptr));

    EXPECT_EQ(kv_set(store, "empty", "").value(), Json(nullptr));
    const auto got = kv_get(store, "empty");
    ASSERT_TRUE(got.ok());
    // A missing key would give null here, so the type is what tells the two apart.
    EXPECT_TRUE(got->is_string());
    EXPECT_EQ(got.value(), Json(""));
}

TEST(KvCommands, SetReplacesAndDeleteRemoves) {
    MemoryCredentialStore store;
    ASSERT_TRUE(kv_set(store, "lyrvan.tok.access", "one").ok());
    ASSERT_TRUE(kv_set(store, "lyrvan.tok.access", "two").ok());
    EXPECT_EQ(kv_get(store, "lyrvan.tok.access").value(), Json("two"));

    const auto record = store.record("lyrvan.tok.access.io.lyrvan.desktop");
    ASSERT_TRUE(record.has_value()) << "one record per key, named key + \".\" + service";
    EXPECT_EQ(record->user, "lyrvan.tok.access");
    EXPECT_EQ(record->label.find("two"), std::string::npos) << "the label never holds the value";

    ASSERT_TRUE(kv_delete(store, "lyrvan.tok.access").ok());
    EXPECT_EQ(kv_get(store, "lyrvan.tok.access").value(), Json(nullptr));
}

TEST(KvCommands, UndecodableStoredBytes) {
    MemoryCredentialStore store;
    for (const std::string& bytes : {std::string("\xff\xfe"), std::string("a\xed\xa0\x80z"), std::string("\xc0\xaf")}) {
        // Goes past kv_set and replaces the bytes of the round before. The three values are bytes
        // that never occur in UTF-8, an encoded surrogate between letters, and an overlong form.
        store.plant(kv_target("k"), bytes);
        const auto got = kv_get(store, "k");
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), "Data is not UTF-8 encoded");
    }
    // NUL is valid UTF-8, so it must neither fail nor cut the value; the length 3 keeps it in the
    // literal.
    store.plant(kv_target("k"), std::string("a\0b", 3));
    EXPECT_EQ(kv_get(store, "k").value(), Json(std::string("a\0b", 3)));
}

TEST(KvCommands, StoreErrorsPassThroughWithTheirPrefix) {
    MemoryCredentialStore store;
    store.fail_with(storage_access_error("the keyring is locked"));
    // The failure set above stays in force, so all three commands meet it.
    for (const auto& r : {kv_get(store, "k"), kv_set(store, "k", "v"), kv_delete(store, "k")}) {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Couldn't access platform secure storage: the keyring is locked");
    }
    store.fail_with(storage_failure_error("boom"));
    EXPECT_EQ(kv_set(store, "k", "v").error(), "Platform secure storage failure: boom");
}

}  // namespace
}  // namespace lyrvan
