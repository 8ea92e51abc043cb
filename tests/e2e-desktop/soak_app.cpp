// The program with the seams the soak test drives it through; everything
// else (the embedded page, the Secret Service store, the web view's settings
// and its recovery) is the program's own.
//   - The page's console goes to standard output, with a probe script that
//     prints "LYRVAN-SOAK ..." lines: page errors, each start of the page,
//     the workspace's first appearance, every toast, frames drawn.
//   - LYRVAN_SOAK_API, when set, is the API base the page uses (a local
//     service on a port of the test's own, not the one the build names).
//   - Lines on standard input: "kill" terminates the main window's web
//     process through the API, "hang" blocks the page's main thread, and
//     "js CODE" runs CODE in the page.
//   - LYRVAN_SOAK_PING_MS, when set, is how long a shown page may leave the
//     native ping unanswered before it counts as hung.
//   - Native dialogs are printed ("LYRVAN-SOAK DIALOG text") and answered
//     with their first button, or with the button LYRVAN_SOAK_ANSWER names.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/app.h"
#include "framework/command.h"
#include "framework/window.h"
#include "lib/run_app.h"

namespace {

constexpr const char* kProbe = R"JS(
(function () {
  var say = function (what) { console.log('LYRVAN-SOAK ' + what); };
  var api = __API__;
  if (api) try { localStorage.setItem('lyrvan.api.base', api); } catch (e) { say('PAGE-ERROR no local storage'); }
  window.addEventListener('error', function (e) {
    say('PAGE-ERROR ' + (e.message || 'error') + ' at ' + (e.filename || '?') + ':' + (e.lineno || 0));
  });
  window.addEventListener('unhandledrejection', function (e) {
    var r = e.reason;
    say('PAGE-ERROR unhandled rejection: ' + (r && r.stack ? r.stack.split('\n')[0] : String(r)));
  });
  say('START');
  var workspace = false, shown = '';
  var watch = function () {
    if (!workspace && document.querySelector('.plx-shell')) { workspace = true; say('WORKSPACE'); }
    var t = document.querySelector('.plx-toast');
    var text = t ? (t.textContent || '').trim() : '';
    if (text && text !== shown) say('TOAST ' + text);
    shown = text;
  };
  new MutationObserver(watch).observe(document, { childList: true, subtree: true, characterData: true });
  var frames = 0;
  var count = function () { frames++; requestAnimationFrame(count); };
  requestAnimationFrame(count);
  setInterval(function () { say('FRAMES ' + frames); frames = 0; }, 10000);
  // The centre of the first visible element that matches, in window pixels.
  window.__lyrvanSoakWhere = function (selector) {
    var els = document.querySelectorAll(selector);
    for (var i = 0; i < els.length; i++) {
      var r = els[i].getBoundingClientRect();
      if (r.width > 0 && r.height > 0) {
        say('AT ' + Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2));
        return;
      }
    }
    say('AT none');
  };
})();
)JS";

lyrvan::fw::App* g_app = nullptr;

std::string js_string(const char* v) { return lyrvan::fw::Json(std::string(v ? v : "")).dump(); }

void say(const std::string& line) {
    std::printf("LYRVAN-SOAK %s\n", line.c_str());
    std::fflush(stdout);
}

void run_line(const std::string& line) {
    auto* w = g_app ? g_app->window("main") : nullptr;
    if (!w || !w->web_view()) {
        say("NO-WINDOW");
        return;
    }
    if (line == "kill") {
        say("KILLING");
        webkit_web_view_terminate_web_process(w->web_view());
    } else if (line == "hang") {
        w->eval("for (;;) {}");
    } else if (line.rfind("js ", 0) == 0) {
        w->eval(line.substr(3));
    }
}

gboolean on_stdin(GIOChannel* ch, GIOCondition cond, gpointer) {
    if (!(cond & G_IO_IN)) return G_SOURCE_REMOVE;
    // Lines that arrived together wait in the channel's buffer, where the
    // descriptor's readiness no longer shows them: take them all now.
    do {
        gchar* text = nullptr;
        gsize len = 0;
        if (g_io_channel_read_line(ch, &text, &len, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
            g_free(text);
            return G_SOURCE_REMOVE;
        }
        std::string line(text, len);
        g_free(text);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        run_line(line);
    } while (g_io_channel_get_buffer_condition(ch) & G_IO_IN);
    return G_SOURCE_CONTINUE;
}

void answer(GtkDialog* dialog) {
    std::string text;
    if (GTK_IS_MESSAGE_DIALOG(dialog)) {
        gchar* t = nullptr;
        g_object_get(dialog, "text", &t, nullptr);
        text = t ? t : "";
        g_free(t);
    }
    for (auto& c : text)
        if (c == '\n') c = ' ';
    say("DIALOG " + text);
    const char* want = std::getenv("LYRVAN_SOAK_ANSWER");
    GtkWidget* button = nullptr;
    // Pick the button whose label is the one asked for.
    GtkWidget* area = gtk_dialog_get_action_area(dialog);
    GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* k = kids; k; k = k->next) {
        if (!GTK_IS_BUTTON(k->data)) continue;
        const char* label = gtk_button_get_label(GTK_BUTTON(k->data));
        std::string l = label ? label : "";
        std::erase(l, '_');
        if (!button && (!want || l == want)) button = GTK_WIDGET(k->data);
    }
    g_list_free(kids);
    if (button) gtk_button_clicked(GTK_BUTTON(button));
    else gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
}

}  // namespace

int main(int argc, char** argv) {
    lyrvan::RunOptions options;
    options.console_to_stdout = true;
    options.dialog_driver = answer;
    std::string probe = kProbe;
    probe.replace(probe.find("__API__"), 7, js_string(std::getenv("LYRVAN_SOAK_API")));
    options.extra_page_script = std::move(probe);
    if (const char* ms = std::getenv("LYRVAN_SOAK_PING_MS")) options.page_answer_timeout = std::chrono::milliseconds(std::atol(ms));
    options.on_started = [](lyrvan::fw::App& app) {
        g_app = &app;
        GIOChannel* in = g_io_channel_unix_new(0);
        g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
        g_io_channel_unref(in);
    };
    lyrvan::run_app(argc, argv, std::move(options));
}
