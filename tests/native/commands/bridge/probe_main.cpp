// The program with a probe page of its own that drives the native commands
// through the bridge (see fixture/assets/probe.js). Environment:
//   LYRVAN_PROBE_MODE   kvbench | fetch50 | closefetch
//   LYRVAN_PROBE_STORE  memory (default) | keyring
//   LYRVAN_PROBE_URL    base URL of the test server (fetch50, closefetch)
//   LYRVAN_PROBE_CALLS  number of round trips (kvbench)
// Results are console lines on standard error ("CONSOLE LOG KVBENCH …").
#include <cstdlib>
#include <string>

#include "commands/memory_credential_store.h"
#include "framework/command.h"
#include "lib/run_app.h"

namespace {
std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
}  // namespace

int main(int argc, char** argv) {
    static lyrvan::MemoryCredentialStore memory;
    lyrvan::RunOptions options;
    options.console_to_stdout = true;
    if (env("LYRVAN_PROBE_STORE", "memory") == "memory") options.credential_store = &memory;
    lyrvan::fw::Json cfg = {{"mode", env("LYRVAN_PROBE_MODE", "")},
                            {"url", env("LYRVAN_PROBE_URL", "")},
                            {"calls", std::atoi(env("LYRVAN_PROBE_CALLS", "1000").c_str())}};
    options.extra_page_script = "window.__PROBE__ = Object.freeze(" + cfg.dump() + ");";
    lyrvan::run_app(argc, argv, std::move(options));
}
