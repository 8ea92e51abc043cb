// Latency of "kv_get", call by call (p50/p95), with the in-memory store and
// with the session's Secret Service (gnome-keyring under
// scripts/with-desktop-session.sh): first the command layer as the
// dispatcher calls it, then the whole round trip from the program's own page
// through the bridge (the command probe program, when built and a display is
// there).
// The page's clock ticks in whole milliseconds, so its figures are those of
// batches of ten sequential calls (per call), not of single calls.
//   bench_kv [--benchmark_out=FILE.json] [--calls=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "commands/kv_commands.h"
#include "commands/memory_credential_store.h"
#ifdef PROBE
#include "bridge/probe_runner.h"
#endif

namespace {

struct Figures {
    std::string name;
    int calls;
    double p50_us, p95_us;
};

template <class Fn>
Figures measure(const std::string& name, int calls, Fn&& fn) {
    for (int i = 0; i < std::min(calls / 10 + 1, 50); ++i) fn();  // warm: the first call opens the session
    std::vector<double> us;
    us.reserve(calls);
    for (int i = 0; i < calls; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    return Figures{name, calls, at(0.50), at(0.95)};
}

}  // namespace

int main(int argc, char** argv) {
    std::string out_file;
    int calls = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--benchmark_out=")) out_file = a.substr(16);
        if (a.starts_with("--calls=")) calls = std::max(1, std::atoi(a.c_str() + 8));
    }
    const std::string key = "lyrvan.tok.access", token(1200, 't');
    std::vector<Figures> all;

    lyrvan::MemoryCredentialStore memory;
    (void)lyrvan::kv_set(memory, key, token);
    all.push_back(measure("kv_get/memory", calls * 10, [&] { (void)lyrvan::kv_get(memory, key); }));
    all.push_back(measure("kv_set/memory", calls * 10, [&] { (void)lyrvan::kv_set(memory, key, token); }));

    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        auto& keyring = lyrvan::platform_credential_store();
        const auto set = lyrvan::kv_set(keyring, "bench." + key, token);
        if (set.ok()) {
            all.push_back(measure("kv_get/keyring", calls, [&] { (void)lyrvan::kv_get(keyring, "bench." + key); }));
            all.push_back(measure("kv_set/keyring", calls / 4, [&] { (void)lyrvan::kv_set(keyring, "bench." + key, token); }));
            (void)lyrvan::kv_delete(keyring, "bench." + key);
        } else {
            std::printf("keyring not usable: %s\n", set.error().c_str());
        }
    } else {
        std::printf("no session bus: keyring figures left out (run under scripts/with-desktop-session.sh)\n");
    }

#ifdef PROBE
    if (std::getenv("DISPLAY")) {
        for (const char* store : {"memory", "keyring"}) {
            if (std::string(store) == "keyring" && !std::getenv("DBUS_SESSION_BUS_ADDRESS")) continue;
            const int n = std::string(store) == "memory" ? calls : calls / 2;
            const std::string out = lyrvan::testing::run_probe(
                PROBE, {"LYRVAN_PROBE_MODE=kvbench", std::string("LYRVAN_PROBE_STORE=") + store,
                        "LYRVAN_PROBE_CALLS=" + std::to_string(n)});
            std::smatch m;
            if (std::regex_search(out, m, std::regex("KVBENCH calls=(\\d+) p50=([0-9.]+) p95=([0-9.]+)"))) {
                all.push_back(Figures{std::string("bridge kv_get/") + store, std::stoi(m[1]),
                                      std::stod(m[2]) * 1000, std::stod(m[3]) * 1000});
            } else {
                std::printf("bridge probe (%s) gave no figures:\n%s\n", store, out.c_str());
            }
        }
    } else {
        std::printf("no display: bridge round trips left out (run under scripts/with-desktop-session.sh)\n");
    }
#endif

    std::printf("%-22s %8s %12s %12s\n", "command/store", "calls", "p50 (us)", "p95 (us)");
    for (const auto& f : all) std::printf("%-22s %8d %12.2f %12.2f\n", f.name.c_str(), f.calls, f.p50_us, f.p95_us);

    if (!out_file.empty()) {
        std::ofstream out(out_file);
        out << "{\"benchmarks\":[";
        for (std::size_t i = 0; i < all.size(); ++i) {
            out << (i ? "," : "") << "{\"name\":\"" << all[i].name << "\",\"calls\":" << all[i].calls
                << ",\"p50_us\":" << all[i].p50_us << ",\"p95_us\":" << all[i].p95_us << "}";
        }
        out << "]}\n";
    }
    return 0;
}
