// What a frame's 1 MB message without the key costs the main thread: taking
// the text out of the script value and dropping it, next to one parse of the
// same bytes (the floor; the bridge used to parse and copy every message
// before it looked at the key). Target: dropping <= 1.0x the floor.
// Also a keyed call of the page's own, the common case, parsed as before.
#include <benchmark/benchmark.h>
#include <jsc/jsc.h>

#include <string>

#include "framework/bridge_script.h"

namespace {

using lyrvan::fw::Json;

const std::string kKey = "0123456789abcdef0123456789abcdef";

// About 1 MB of a plausible call without the key: an array of numbers.
const std::string& keyless_text() {
    static const std::string t = [] {
        std::string s = R"({"c":"kv_get","p":{"key":[)";
        while (s.size() < (1u << 20)) s += "123456,";
        s += "0]}}";
        return s;
    }();
    return t;
}

JSCContext* context() {
    static JSCContext* c = jsc_context_new();
    return c;
}

// As the message handler does it: text out of the value, then the intake.
void BM_DropKeylessFromFrame(benchmark::State& state) {
    JSCValue* value = jsc_value_new_string(context(), keyless_text().c_str());
    for (auto _ : state) {
        char* text = jsc_value_to_string(value);
        auto in = lyrvan::fw::take_bridge_message(text, kKey);
        benchmark::DoNotOptimize(in);
        g_free(text);
    }
    g_object_unref(value);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(keyless_text().size()));
}

void BM_ParseOnceFloor(benchmark::State& state) {
    for (auto _ : state) {
        Json j = Json::parse(keyless_text(), nullptr, false);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(keyless_text().size()));
}

// The page's own platform_info call, end to end on the native side.
void BM_KeyedSmallCall(benchmark::State& state) {
    const std::string text = R"({"k":")" + kKey + R"(","c":"platform_info","p":{}})";
    JSCValue* value = jsc_value_new_string(context(), text.c_str());
    for (auto _ : state) {
        char* t = jsc_value_to_string(value);
        auto in = lyrvan::fw::take_bridge_message(t, kKey);
        benchmark::DoNotOptimize(in);
        g_free(t);
    }
    g_object_unref(value);
}

}  // namespace

BENCHMARK(BM_DropKeylessFromFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnceFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyedSmallCall)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
