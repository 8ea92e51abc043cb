// The program as it starts for a user, with one probe: "LOADED" on standard
// output when the main window's page has loaded, then ends. The bridge build
// keeps the page open (it closes itself after its measurement).
//
// With LYRVAN_BENCH_API_BASE set, the start of a signed-in user: the token is
// read from the system's credential store (the bench stores it there first),
// the page's API base is that address, and the program stays open after
// "LOADED" so the bench can see the workspace's first requests.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/memory_credential_store.h"
#include "lib/run_app.h"

namespace {

// A JavaScript string literal of TEXT (an http address of this computer).
std::string js_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    static lyrvan::MemoryCredentialStore store;
    lyrvan::RunOptions options;
    const char* signed_in_base = std::getenv("LYRVAN_BENCH_API_BASE");
    if (!signed_in_base || !*signed_in_base) options.credential_store = &store;
#ifdef LYRVAN_BENCH_STAY
    options.console_to_stdout = true;
#else
    if (signed_in_base && *signed_in_base) {
        options.extra_page_script =
            "try { localStorage.setItem('lyrvan.api.base', " + js_string(signed_in_base) + "); } catch (e) {}";
    }
    // LYRVAN_BENCH_TRACE: the page's steps on standard output, "TRACE <epoch ms> <step>".
    if (std::getenv("LYRVAN_BENCH_TRACE")) {
        options.console_to_stdout = true;
        options.extra_page_script += R"JS(
(() => {
  const t = (what) => console.log('TRACE ' + Date.now() + ' ' + what);
  t('document start');
  document.addEventListener('DOMContentLoaded', () => t('DOMContentLoaded'));
  addEventListener('load', () => t('load'));
  const ipc = window.__LYRVAN_IPC__;
  if (ipc) {
    const invoke = ipc.invoke.bind(ipc);
    ipc.invoke = (cmd, args) => {
      const key = cmd + (args && args.key ? ' ' + args.key : '');
      t('invoke ' + key);
      const p = invoke(cmd, args);
      p.then(() => t('answered ' + key), () => t('failed ' + key));
      return p;
    };
  }
  const pageFetch = window.fetch;
  window.fetch = (...a) => { t('fetch ' + String(a[0] && a[0].url || a[0])); return pageFetch(...a); };
  new MutationObserver((_, mo) => { if (document.querySelector('.plx-shell')) { t('workspace in the DOM'); mo.disconnect(); } })
    .observe(document, { childList: true, subtree: true });
})();
)JS";
    }
    const bool stay = signed_in_base && *signed_in_base;
    options.on_page_loaded = [stay](const std::string& label) {
        if (label != "main") return;
        std::printf("LOADED\n");
        std::fflush(stdout);
        if (!stay) std::_Exit(0);
    };
#endif
    lyrvan::run_app(argc, argv, std::move(options));
}
