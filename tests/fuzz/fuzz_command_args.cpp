// Taking named arguments out of a call's payload, and reading an api_fetch
// request record: no payload crashes either, and what they answer agrees
// with the payload.
#include "commands/fetch_request.h"
#include "framework/bridge_script.h"
#include "framework/command_args.h"
#include "fuzz_support.h"

using namespace lyrvan;
using namespace lyrvan::fw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::text(data, size);
    // Parsing deeply nested text is skipped here, so the readers below only meet values within the
    // depth limit they get in use.
    if (!nesting_within(in, kMaxBridgeNesting)) return 0;  // the bridge refuses these before any reader
    // With exceptions off, text that is not JSON comes back as a discarded value, and the run ends
    // there.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) return 0;
    const Payload payload = j;
    for (const char* key : {"key", "value", "path", "req"}) {
        auto v = extract_command_arg("kv_set", key, payload);
        const std::string prefix = std::string("invalid args `") + key + "` for command `kv_set`: ";
        if (v.ok()) {
            // contains() has to come before j[key]: on this mutable object, operator[] would
            // insert a missing key as null. With the refusal check below, extraction succeeds
            // exactly when the field exists and is a string.
            FUZZ_CHECK(j.is_object() && j.contains(key) && j[key].is_string() && j[key].get<std::string>() == *v);
        } else {
            FUZZ_CHECK(v.error().starts_with(prefix), "%s", v.error().c_str());
            FUZZ_CHECK(!(j.is_object() && j.contains(key) && j[key].is_string()));
        }
    }
    // Raw bytes have no named fields, so this must fail whatever the input was.
    auto bytes = extract_command_arg("kv_get", "key", Payload(Bytes{{1, 2, 3}}));
    FUZZ_CHECK(!bytes.ok());

    auto req = parse_fetch_req(j);
    if (req.ok()) {
        // A record may also come as an array of four, as many as FetchReq has fields; for that
        // form only the length is checked.
        FUZZ_CHECK(j.is_object() || (j.is_array() && j.size() == 4));
        if (j.is_object()) FUZZ_CHECK(j["url"].is_string() && j["url"].get<std::string>() == req->url);
    } else {
        const std::string& e = req.error();
        FUZZ_CHECK(e.starts_with("missing field `url`") || e.starts_with("invalid type: ") ||
                       e.starts_with("invalid length "),
                   "%s", e.c_str());
    }
    return 0;
}
