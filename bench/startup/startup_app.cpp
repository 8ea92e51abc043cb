// The program as it starts for a user, with one probe: "LOADED" on standard
// output when the main window's page has loaded. The bridge build keeps the
// page open (it closes itself after its measurement).
#include <cstdio>
#include <cstdlib>

#include "commands/memory_credential_store.h"
#include "lib/run_app.h"

int main(int argc, char** argv) {
    static lyrvan::MemoryCredentialStore store;
    lyrvan::RunOptions options;
    options.credential_store = &store;
#ifdef LYRVAN_BENCH_STAY
    options.console_to_stdout = true;
#else
    options.on_page_loaded = [](const std::string& label) {
        if (label != "main") return;
        std::printf("LOADED\n");
        std::fflush(stdout);
        std::_Exit(0);
    };
#endif
    lyrvan::run_app(argc, argv, std::move(options));
}
