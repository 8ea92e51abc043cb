/*
 * Lets a WebDriver session drive a window that the program itself made. Once allow_automation has
 * run, WebKit announces each session through a signal; the session is then given the program's
 * name and version and a second handler, which answers its request for a view. Both handlers get
 * the bare App pointer as their data, so the App must still exist whenever either one fires.
 */
#include "automation.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app.h"
#include "window.h"

namespace lyrvan::fw {

namespace {

// The mark sits on the session object itself, so it goes away with that session and a later one
// starts unmarked.
constexpr char kHandedOut[] = "lyrvan-view-handed-out";

// Skips INDEX dots and reads the digits that follow: in "1.4.2" index 1 starts at "4.2" and gives
// 4. A missing part, or one that does not start with a number, gives 0.
guint64 version_part(const std::string& version, int index) {
    size_t at = 0;
    for (int i = 0; i < index; ++i) {
        at = version.find('.', at);
        if (at == std::string::npos) return 0;
        ++at;
    }
    return std::strtoull(version.c_str() + at, nullptr, 10);
}

WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<App*>(data);
    // One browsing context per session: the window the program already shows.
    if (g_object_get_data(G_OBJECT(session), kHandedOut)) return nullptr;
    // The session may ask before the loop's first idle turn made the windows.
    app->open_configured_windows();
    Window* w = app->window(app->spec().automated_window);
    if (!w || !w->web_view() || !webkit_web_view_is_controlled_by_automation(w->web_view())) {
        std::fprintf(stderr, "automation: no window to hand to the session\n");
        return nullptr;
    }
    // Set only after the checks above have passed, so a session that was turned down may ask
    // again.
    g_object_set_data(G_OBJECT(session), kHandedOut, GINT_TO_POINTER(1));
    return w->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<App*>(data);
    // The driver matches the session's browserName and browserVersion against these.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->spec().name.c_str());
    const std::string& v = app->spec().version;
    webkit_application_info_set_version(info, version_part(v, 0), version_part(v, 1), version_part(v, 2));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
}

}  // namespace

bool take_flag(std::vector<std::string>& argv, const std::string& flag) {
    if (argv.empty()) return false;
    // The search starts behind the program path, which therefore stays even if it equals the flag.
    // The empty check above is what makes begin() + 1 valid.
    auto first = argv.begin() + 1;
    auto kept = std::remove(first, argv.end(), flag);
    const bool found = kept != argv.end();
    argv.erase(kept, argv.end());
    return found;
}

bool take_automation_flag(std::vector<std::string>& argv) {
    return take_flag(argv, "--automation");
}

void allow_automation(App& app) {
    webkit_web_context_set_automation_allowed(app.web_context(), TRUE);
    g_signal_connect(app.web_context(), "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace lyrvan::fw
