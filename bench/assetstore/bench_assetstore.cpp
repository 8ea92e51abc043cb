// AssetStore::get decode throughput for files of 1 KB, 250 KB and 3 MB,
// next to the Brotli library's one-shot decode of the same stream into a
// buffer allocated once (the floor). Target: get >= 0.9 x floor.
//
// Run it with repetitions on a busy machine, e.g.
//   bench_assetstore --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// and the ratios use the fastest repetition of each.
//
// The streams are made the way the generator makes them (the build's
// quality, a window just large enough for the file) from script-like text.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/asset_store.h"

namespace {

using lyrvan::config::AssetStore;
using lyrvan::config::EmbeddedFile;

// Fills n bytes with pseudo-random picks from a word list. The generator is an xorshift with a
// fixed seed, so a given size yields the same text in every run and results stay comparable.
std::vector<std::uint8_t> script_text(std::size_t n) {
    static const char* const kWords[] = {
        "const ", "let ", "function ", "return ", "if (", ") {\n", "}\n", "=> ", "this.", "props.", "state",
        "value", "render", "signal", "computed(", "await ", "fetch(", "'/api/mobile/'", ", ", ";\n", "  ",
        "document.", "createElement(", "'div'", "className", " = ", "null", "true", "false", "0", "1",
        "e.target", ".map(", ".filter(", "(x) ", "=== ", "&& ", "|| ", "export ", "import ", " from ",
        "'preact'", "h(", "useState(", "useEffect(", "[]", "{}", "key", "id", "name", "items", "length"};
    std::vector<std::uint8_t> v;
    // The slack covers the last append: the loop can enter at n - 1 bytes and add a 14-byte word
    // plus a 7-byte identifier, ending at n + 20, so the vector never reallocates.
    v.reserve(n + 32);
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    while (v.size() < n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const char* w = kWords[x % std::size(kWords)];
        v.insert(v.end(), w, w + std::char_traits<char>::length(w));
        if (x % 23 == 0) {  // identifiers that do not repeat, as minified code has
            char buf[16];
            int len = std::snprintf(buf, sizeof buf, "_%llx", static_cast<unsigned long long>(x >> 40));
            v.insert(v.end(), buf, buf + len);
        }
    }
    // Cuts off the overshoot, possibly in the middle of a word, so the length is exactly n.
    v.resize(n);
    return v;
}

// Smallest window whose usable size, 2^bits - 16, holds the whole file, capped at the library's
// maximum. For 1024 bytes, 10 bits give 1008, too few, so the result is 11; 256000 bytes give 18.
int window_bits_for(std::size_t size) {
    int bits = BROTLI_MIN_WINDOW_BITS;
    while (bits < BROTLI_MAX_WINDOW_BITS && (std::size_t(1) << bits) - 16 < size) ++bits;
    return bits;
}

// One prepared input. The store is built from spans over row and displacement of the same object,
// so a Sample is filled in place on the heap and must not be copied or moved afterwards.
struct Sample {
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> stream;
    EmbeddedFile row;
    std::uint32_t displacement = 0;
    AssetStore store;
};

// Builds the input for a size on first use and keeps it until exit. Both benchmarks call this
// before their timed loop, so compression stays out of the figures and both decode the very same
// stream.
const Sample& sample(std::size_t size) {
    static std::map<std::size_t, std::unique_ptr<Sample>> cache;
    auto& slot = cache[size];
    if (!slot) {
        slot = std::make_unique<Sample>();
        Sample& s = *slot;
        s.content = script_text(size);
        // In and out value: the buffer's capacity going into the encoder, the stream's real length
        // coming back, to which the buffer is then trimmed.
        std::size_t n = BrotliEncoderMaxCompressedSize(size) + 64;
        s.stream.resize(n);
        if (!BrotliEncoderCompress(LYRVAN_BROTLI_QUALITY, window_bits_for(size), BROTLI_MODE_TEXT, size,
                                   s.content.data(), &n, s.stream.data()))
            std::abort();
        s.stream.resize(n);
        s.row = EmbeddedFile{"/assets/index.js", s.stream, s.content.size(),
                             lyrvan::config::content_checksum(s.content)};
        s.store = AssetStore(lyrvan::config::PathIndex{1, std::span(&s.displacement, 1)}, std::span(&s.row, 1), {},
                             {}, {});
        // Proves the round trip before anything is timed; a store that fails to find or decode the
        // file would otherwise yield meaningless figures.
        if (s.store.get("/assets/index.js") != s.content) std::abort();
    }
    return *slot;
}

// Counts decoded bytes, not compressed ones, for both benchmarks. The "ratio" counter is the
// compression ratio, unrelated to the get / floor ratio printed at the end.
void report(benchmark::State& state, const Sample& s) {
    const double bytes = double(s.content.size()) * double(state.iterations());
    state.SetBytesProcessed(std::int64_t(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["ratio"] = double(s.content.size()) / double(s.stream.size());
}

void BM_Get(benchmark::State& state) {
    const Sample& s = sample(std::size_t(state.range(0)));
    for (auto _ : state) {
        auto bytes = s.store.get("/assets/index.js");
        benchmark::DoNotOptimize(bytes);
    }
    report(state, s);
}

void BM_BrotliOneShot(benchmark::State& state) {
    const Sample& s = sample(std::size_t(state.range(0)));
    std::vector<std::uint8_t> out(s.content.size());
    for (auto _ : state) {
        // Reset on each pass because the decoder overwrites it with the decoded length.
        std::size_t n = out.size();
        auto r = BrotliDecoderDecompress(s.stream.size(), s.stream.data(), &n, out.data());
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out.data());
    }
    report(state, s);
}

constexpr std::int64_t kSizes[] = {1024, 250 * 1024, 3 * 1024 * 1024};

// Prints get / floor for each size after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // With repetitions the fastest one stands for the runs: on a busy
            // machine it is the closest to the code's own cost.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "min") continue;
            // The adjusted time is per iteration in the run's own unit; the division turns it into
            // seconds, e.g. 250000 ns / 1e9 = 0.00025 s.
            const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            const std::string name = r.run_name.function_name;
            const std::string size = r.run_name.args;
            const std::string kind = name;
            (kind == "BM_Get" ? get_ : floor_)[size] = seconds;
            any_min_ = any_min_ || r.run_type == Run::RT_Aggregate;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nget throughput relative to the one-shot floor (target >= 0.90)%s:\n",
                    any_min_ ? ", fastest of the repetitions" : "");
        for (auto size : kSizes) {
            const std::string key = std::to_string(size);
            // A size needs both figures; a benchmark filter may have left one out.
            if (!get_.count(key) || !floor_.count(key)) continue;
            const double mb = double(size) / 1e6;
            std::printf("  %9s bytes: get %8.1f MB/s, floor %8.1f MB/s, %.3fx\n", key.c_str(), mb / get_[key],
                        mb / floor_[key], floor_[key] / get_[key]);
        }
    }

private:
    std::map<std::string, double> get_, floor_;
    bool any_min_ = false;
};

}  // namespace

// Statistic over the repetitions' times; the name "min" it is registered under must match the one
// RatioReporter looks for.
double fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Get)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ComputeStatistics("min", fastest);
BENCHMARK(BM_BrotliOneShot)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->ComputeStatistics("min", fastest);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
