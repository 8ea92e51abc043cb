// The floor for start-up: one GTK window with one web view loading a
// one-line page; prints "LOADED" when the page has loaded, then ends.
// The floor of the idle benchmark: with --stay it stays open, and with
// --program-rendering it draws the way the program chooses for this machine
// (without compositing on software GL) instead of the engine's default.
// The floor of the typing benchmark: with --page FILE it loads that page and
// prints "TITLE <title>" whenever the page's title changes (how the page
// hands its figures out, as this window has no driver).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/render_policy.h"

static bool stay = false;

static void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
    const gchar* title = webkit_web_view_get_title(view);
    std::printf("TITLE %s\n", title ? title : "");
    std::fflush(stdout);
}

static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::printf("LOADED\n");
    std::fflush(stdout);
    if (!stay) std::_Exit(0);
}

int main(int argc, char** argv) {
    bool program_rendering = false;
    std::string page;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        stay = stay || a == "--stay";
        program_rendering = program_rendering || a == "--program-rendering";
        if (a == "--page" && i + 1 < argc) page = argv[++i];
    }
    using lyrvan::fw::Rendering;
    const auto r = lyrvan::fw::choose_rendering(lyrvan::fw::read_gpu_facts()).rendering;
    if (program_rendering) lyrvan::fw::prepare_toolkit(r);
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1360, 900);
    GtkWidget* view = webkit_web_view_new();
    if (program_rendering) {
        WebKitSettings* s = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
        if (r == Rendering::Software) webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        if (r == Rendering::Accelerated) webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    if (page.empty()) {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>Lyrvan</p>", "about:blank");
    } else {
        g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);
        gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
        if (!uri) {
            std::fprintf(stderr, "not a file path: %s\n", page.c_str());
            return 2;
        }
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
        g_free(uri);
    }
    gtk_widget_show_all(window);
    gtk_main();
}
