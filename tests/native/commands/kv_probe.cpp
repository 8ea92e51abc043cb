// Runs one key-value command against the session's credential store and
// prints its answer: "ok <json>" or "error <text>". The keyring tests start it
// with a changed environment (no session bus) that their own process cannot
// take on once libsecret has connected.
#include <cstdio>
#include <cstring>

#include "commands/kv_commands.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    auto& store = lyrvan::platform_credential_store();
    const std::string command = argv[1], key = argv[2];
    lyrvan::Result<nlohmann::ordered_json> r =
        command == "get"   ? lyrvan::kv_get(store, key)
        : command == "set" ? lyrvan::kv_set(store, key, argc > 3 ? argv[3] : "")
                           : lyrvan::kv_delete(store, key);
    if (r.ok()) {
        std::printf("ok %s", r->dump().c_str());
    } else {
        std::printf("error %s", r.error().c_str());
    }
    return 0;
}
