// The program with two probes, for the sign-in benchmark. The page's console
// goes to standard output with a script that prints when the login screen is
// up, when "Sign in with Lyrvan" is clicked and when the workspace has first
// been painted; the Secret Service store is wrapped to print the wall-clock
// span of every call. Both use the same clock (milliseconds since the epoch).
#include <chrono>
#include <cstdio>

#include "commands/credential_store.h"
#include "lib/run_app.h"

namespace {

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

class TimedStore final : public lyrvan::CredentialStore {
    lyrvan::CredentialStore& inner_;

    template <class F>
    auto timed(const char* op, F f) {
        const double t0 = now_ms();
        auto r = f();
        std::printf("LYRVAN-BENCH KV %s %.3f %.3f\n", op, t0, now_ms());
        std::fflush(stdout);
        return r;
    }

public:
    explicit TimedStore(lyrvan::CredentialStore& inner) : inner_(inner) {}
    lyrvan::Result<std::optional<std::string>> read(const std::string& target) override {
        return timed("read", [&] { return inner_.read(target); });
    }
    lyrvan::Status write(const lyrvan::CredentialRecord& record, const std::string& secret) override {
        return timed("write", [&] { return inner_.write(record, secret); });
    }
    lyrvan::Status remove(const std::string& target) override {
        return timed("remove", [&] { return inner_.remove(target); });
    }
};

constexpr const char* kProbe = R"JS(
(function () {
  var at = function () { return (performance.timeOrigin + performance.now()).toFixed(3); };
  var say = function (what) { console.log('LYRVAN-BENCH ' + what + ' ' + at()); };
  var clicked = false, painted = false, login = false;
  document.addEventListener('click', function (e) {
    var b = e.target && e.target.closest && e.target.closest('button');
    if (!clicked && b && /Sign in with Lyrvan/.test(b.textContent || '')) { clicked = true; say('CLICK'); }
  }, true);
  var watch = function () {
    if (!login && document.querySelector('.login-screen button.btn-primary')) { login = true; say('LOGIN'); }
    var app = document.getElementById('app');
    var workspace = document.querySelector('.plx-shell') ||
      (app && app.firstElementChild && !document.querySelector('.login-screen, .boot-splash'));
    if (clicked && !painted && workspace) {
      painted = true;
      say('SHELL');
      // The frame that shows the new content has been painted once the task
      // after its animation frame runs.
      requestAnimationFrame(function () { setTimeout(function () { say('PAINT'); }, 0); });
    }
  };
  new MutationObserver(watch).observe(document, { childList: true, subtree: true });
})();
)JS";

}  // namespace

int main(int argc, char** argv) {
    static TimedStore store(lyrvan::platform_credential_store());
    lyrvan::RunOptions options;
    options.console_to_stdout = true;
    options.credential_store = &store;
    options.extra_page_script = kProbe;
    lyrvan::run_app(argc, argv, std::move(options));
}
