// SHA-256 throughput of both compression variants next to OpenSSL's, on the
// same buffers in the same run, at 64 B, 1 MiB and 256 MiB.
//
// The program runs twice: once as started (SHA-extension variant against
// OpenSSL as it is), then once more as a child with OpenSSL's SHA extensions
// masked off through OPENSSL_ia32cap (portable variant against OpenSSL's best
// code without them). OpenSSL reads that variable when it loads, so the mask
// needs a process of its own. Targets: extension ≥ 0.9× OpenSSL, portable ≥
// 0.8× masked OpenSSL.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/sha256.h"

extern char** environ;

namespace {

constexpr const char* kMask = ":~0x20000000";  // CPUID.7.EBX bit 29: SHA
const std::vector<std::size_t> kSizes = {64, 1 << 20, 256u << 20};

const std::vector<std::uint8_t>& buffer(std::size_t size) {
    static std::map<std::size_t, std::vector<std::uint8_t>> buffers;
    auto& b = buffers[size];
    if (b.empty()) {
        b.resize(size);
        std::uint32_t x = 0x9e3779b9;
        for (auto& byte : b) {
            x = x * 1664525 + 1013904223;
            byte = static_cast<std::uint8_t>(x >> 24);
        }
    }
    return b;
}

void run_ours(benchmark::State& state, lyrvan::Sha256Variant variant) {
    const auto& data = buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto digest = lyrvan::sha256(std::span(data), variant);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void run_openssl(benchmark::State& state) {
    const auto& data = buffer(static_cast<std::size_t>(state.range(0)));
    // One fetched digest and one context for all iterations: OpenSSL's
    // cheapest path, so small inputs measure the hashing, not the set-up.
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len;
    for (auto _ : state) {
        EVP_DigestInit_ex2(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, out, &len);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Keeps the best repetition of each benchmark so the ratios can be printed
// after the table. The best, not the mean: on a shared machine the slower
// repetitions measure the neighbours, not the code.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate) continue;
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            std::string name = r.benchmark_name();
            for (const char* tag : {"/min_time:", "/repeats:"}) {
                if (auto cut = name.find(tag); cut != std::string::npos) name.resize(cut);
            }
            rate[name] = std::max(rate[name], it->second.value);
        }
    }
    std::map<std::string, double> rate;
};

void print_ratios(const RatioReporter& rep, const char* ours, const char* theirs, double target) {
    for (std::size_t size : kSizes) {
        const std::string suffix = "/" + std::to_string(size);
        auto a = rep.rate.find(std::string(ours) + suffix), b = rep.rate.find(std::string(theirs) + suffix);
        if (a == rep.rate.end() || b == rep.rate.end()) continue;
        const double ratio = a->second / b->second;
        std::printf("%-22s %10zu B: %8.1f MB/s vs %-16s %8.1f MB/s = %.2fx (target >= %.1fx) %s\n", ours, size,
                    a->second / 1e6, theirs, b->second / 1e6, ratio, target, ratio >= target ? "ok" : "BELOW");
    }
}

int run_masked_child(int argc, char** argv) {
    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "OPENSSL_ia32cap=", 16) != 0) env_store.emplace_back(*e);
    }
    env_store.push_back(std::string("OPENSSL_ia32cap=") + kMask);
    env_store.push_back("LYRVAN_SHA_BENCH_MASKED=1");
    std::vector<std::string> args_store;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // The child writes its own result file next to the parent's.
        if (a.starts_with("--benchmark_out=")) {
            const auto dot = a.rfind(".json");
            a = dot == std::string::npos ? a + "-masked" : a.substr(0, dot) + "-masked.json";
        }
        args_store.push_back(a);
    }
    std::vector<char*> envp, args;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : args_store) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), envp.data()) != 0) return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool masked = std::getenv("LYRVAN_SHA_BENCH_MASKED") != nullptr;
    const bool has_ext = lyrvan::cpu_has_sha_ext();
    for (std::size_t size : kSizes) {
        const auto n = static_cast<std::int64_t>(size);
        std::vector<benchmark::internal::Benchmark*> added;
        if (masked) {
            added.push_back(benchmark::RegisterBenchmark("sha256_portable", run_ours, lyrvan::Sha256Variant::portable));
            added.push_back(benchmark::RegisterBenchmark("openssl_sha_masked", run_openssl));
        } else {
            if (has_ext) added.push_back(benchmark::RegisterBenchmark("sha256_ext", run_ours, lyrvan::Sha256Variant::ext));
            added.push_back(benchmark::RegisterBenchmark("sha256_portable", run_ours, lyrvan::Sha256Variant::portable));
            added.push_back(benchmark::RegisterBenchmark("openssl", run_openssl));
        }
        for (auto* b : added) b->Arg(n)->Repetitions(5)->MinTime(size > (64u << 20) ? 0.5 : 0.2);
    }
    // Repetitions of the variants and of OpenSSL take turns in random order,
    // so a busy neighbour slows all of them alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int args_count = static_cast<int>(args.size());
    benchmark::Initialize(&args_count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (masked) {
        print_ratios(reporter, "sha256_portable", "openssl_sha_masked", 0.8);
        benchmark::Shutdown();
        return 0;
    }
    if (has_ext) {
        print_ratios(reporter, "sha256_ext", "openssl", 0.9);
    } else {
        std::printf("this CPU has no SHA extensions: the extension variant is not measured\n");
    }
    benchmark::Shutdown();
    std::printf("\n== again with OpenSSL's SHA extensions masked (OPENSSL_ia32cap=%s)\n", kMask);
    return run_masked_child(argc, argv);
}
