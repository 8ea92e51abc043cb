/*
 * Maps the three key-value commands onto a CredentialStore. Each checks the key's length before
 * touching the store, derives the same target from the key, and passes a store error on unchanged.
 */
#include "commands/kv_commands.h"

#include <optional>

#include "commands/utf8.h"

namespace lyrvan {
namespace {

// The limits of the original credential store, kept so that what the page
// may store is the same on every platform.
constexpr std::size_t kMaxKeyBytes = 513;
// Counted in UTF-16 units of two bytes, so 1280 units are the 2560 in the error text.
constexpr std::size_t kMaxValueUnits = 1280;

std::optional<Error> check_key(const std::string& key) {
    if (key.size() > kMaxKeyBytes) {
        return make_error("Attribute 'user' is longer than platform limit of 513 chars");
    }
    return std::nullopt;
}

}  // namespace

std::string kv_target(const std::string& key) { return key + "." + KV_SERVICE; }

Result<nlohmann::ordered_json> kv_get(CredentialStore& store, const std::string& key) {
    if (auto e = check_key(key)) return *e;
    auto secret = store.read(kv_target(key));
    if (!secret) return make_error(secret.error());
    // No record answers null, whereas a stored empty text answers "".
    if (!secret->has_value()) return nlohmann::ordered_json(nullptr);
    // The store returns raw bytes, and JSON text must be valid UTF-8; nlohmann's dump throws on
    // anything else by default.
    if (!is_valid_utf8(**secret)) return make_error("Data is not UTF-8 encoded");
    return nlohmann::ordered_json(**secret);
}

Result<nlohmann::ordered_json> kv_set(CredentialStore& store, const std::string& key, const std::string& value) {
    if (auto e = check_key(key)) return *e;
    if (utf16_units(value) > kMaxValueUnits) {
        return make_error("Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    }
    const std::string target = kv_target(key);
    // The target doubles as the label, so the label shows the key but not the value.
    auto written = store.write(CredentialRecord{target, key, target}, value);
    if (!written) return make_error(written.error());
    return nlohmann::ordered_json(nullptr);
}

Result<nlohmann::ordered_json> kv_delete(CredentialStore& store, const std::string& key) {
    if (auto e = check_key(key)) return *e;
    auto removed = store.remove(kv_target(key));
    if (!removed) return make_error(removed.error());
    return nlohmann::ordered_json(nullptr);
}

}  // namespace lyrvan
