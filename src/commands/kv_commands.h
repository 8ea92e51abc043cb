// "kv_get", "kv_set" and "kv_delete": text values keyed by text, one
// credential record per key under the service "io.lyrvan.desktop".
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "commands/credential_store.h"

namespace lyrvan {

inline constexpr const char* KV_SERVICE = "io.lyrvan.desktop";

// Target name of a key's record: the key, ".", the service.
std::string kv_target(const std::string& key);

// Each answers the page's JSON value: kv_get the stored text or null,
// kv_set and kv_delete null.
Result<nlohmann::ordered_json> kv_get(CredentialStore& store, const std::string& key);
Result<nlohmann::ordered_json> kv_set(CredentialStore& store, const std::string& key, const std::string& value);
Result<nlohmann::ordered_json> kv_delete(CredentialStore& store, const std::string& key);

}  // namespace lyrvan
