// The floor for start-up: one GTK window with one web view loading a
// one-line page; prints "LOADED" when the page has loaded, then ends.
// The floor of the idle benchmark: with --stay it stays open, and with
// --program-rendering it draws the way the program chooses for this machine
// (without compositing on software GL) instead of the engine's default.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/render_policy.h"

static bool stay = false;

static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::printf("LOADED\n");
    std::fflush(stdout);
    if (!stay) std::_Exit(0);
}

int main(int argc, char** argv) {
    bool program_rendering = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        stay = stay || a == "--stay";
        program_rendering = program_rendering || a == "--program-rendering";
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
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>Lyrvan</p>", "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
}
