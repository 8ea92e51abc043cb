// The bridge's intake of posted text: no input crashes it or gets past it
// without the key; with the key, every input is answered (accepted or
// refused), and what is accepted is within the bounds.
#include "framework/bridge_script.h"
#include "fuzz_support.h"

using namespace lyrvan;
using namespace lyrvan::fw;

namespace {
const std::string kKey = "00112233445566778899aabbccddeeff";

int depth_of(const Json& j) {
    // Iterative: the value is known to be shallow, but the check must not
    // rely on that.
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> stack{{&j, 0}};
    while (!stack.empty()) {
        auto [v, d] = stack.back();
        stack.pop_back();
        if (!v->is_structured()) continue;
        deepest = std::max(deepest, d + 1);
        for (const auto& child : *v) stack.emplace_back(&child, d + 1);
    }
    return deepest;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::text(data, size);

    // As it comes: only text that begins with the key is ever accepted.
    BridgeIntake plain = take_bridge_message(in, kKey);
    const std::string head = "{\"k\":\"" + kKey + "\",";
    if (in.substr(0, head.size()) != head) {
        FUZZ_CHECK(plain.kind == BridgeIntake::Dropped);
        FUZZ_CHECK(!plain.note.empty() && plain.note.size() <= 200, "%s", plain.note.c_str());
    }

    // With the key in front: accepted or refused, never dropped.
    const std::string keyed = head + std::string(in);
    BridgeIntake k = take_bridge_message(keyed, kKey);
    FUZZ_CHECK(k.kind != BridgeIntake::Dropped);
    if (k.kind == BridgeIntake::Refused) {
        FUZZ_CHECK(k.error.starts_with("invalid command bridge message: "), "%s", k.error.c_str());
    } else {
        FUZZ_CHECK(k.message.key == kKey);
        FUZZ_CHECK(nesting_within(keyed, kMaxBridgeNesting));
        if (auto* j = std::get_if<Json>(&k.message.payload)) FUZZ_CHECK(depth_of(*j) < kMaxBridgeNesting);
    }
    return 0;
}
