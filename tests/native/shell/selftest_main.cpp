// The program with test seams: page console on standard output, an
// in-memory credential store, and native dialogs answered by a script
// instead of a person. Environment (set by the test scripts):
//   LYRVAN_SELFTEST_MODE   handed to the page as window.__SELFTEST__.mode
//   LYRVAN_SELFTEST_ROOT   folder of the test's files (window.__SELFTEST__.root)
//   LYRVAN_SELFTEST_PICKS  ":"-separated paths the file dialogs pick in turn
//   LYRVAN_SELFTEST_PORT   a loopback port the page may try to reach (.port)
// The microphone and camera are WebKit's stand-ins.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "commands/memory_credential_store.h"
#include "framework/command.h"
#include "lib/run_app.h"

namespace {

std::deque<std::string> picks() {
    std::deque<std::string> out;
    const char* env = std::getenv("LYRVAN_SELFTEST_PICKS");
    std::string s = env ? env : "";
    size_t start = 0;
    while (start <= s.size() && !s.empty()) {
        size_t end = s.find(':', start);
        if (end == std::string::npos) end = s.size();
        if (end > start) out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Answers the dialog the way a user would: a file chooser picks the next
// path; a confirmation says yes when its text asks for "[yes]".
void drive(GtkDialog* dialog) {
    static std::deque<std::string> queue = picks();
    if (GTK_IS_FILE_CHOOSER(dialog)) {
        if (queue.empty()) {
            gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
            return;
        }
        std::string path = queue.front();
        queue.pop_front();
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gchar* dir = g_path_get_dirname(path.c_str());
            gchar* base = g_path_get_basename(path.c_str());
            gtk_file_chooser_set_current_folder(chooser, dir);
            gtk_file_chooser_set_current_name(chooser, base);
            g_free(dir);
            g_free(base);
            gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
            return;
        }
        // The chooser takes a selection only once it has read the folder,
        // and refuses to accept without one: select, then answer as soon as
        // the selection holds.
        struct Pick {
            GtkDialog* dialog;
            std::string path;
            int tries;
        };
        g_object_ref(dialog);
        g_timeout_add(50, [](gpointer data) -> gboolean {
            auto* p = static_cast<Pick*>(data);
            GtkFileChooser* c = GTK_FILE_CHOOSER(p->dialog);
            gchar* now = gtk_file_chooser_get_filename(c);
            bool ready = now && p->path == now;
            g_free(now);
            if (ready || ++p->tries > 100) {
                gtk_dialog_response(p->dialog, ready ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
                g_object_unref(p->dialog);
                delete p;
                return G_SOURCE_REMOVE;
            }
            gtk_file_chooser_select_filename(c, p->path.c_str());
            return G_SOURCE_CONTINUE;
        }, new Pick{dialog, path, 0});
        return;
    }
    std::string text;
    if (GTK_IS_MESSAGE_DIALOG(dialog)) {
        gchar* t = nullptr;
        g_object_get(dialog, "text", &t, nullptr);
        text = t ? t : "";
        g_free(t);
    }
    gtk_dialog_response(dialog, text.find("[yes]") != std::string::npos ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
}

std::string js_string(const char* v) { return lyrvan::fw::Json(std::string(v ? v : "")).dump(); }

}  // namespace

int main(int argc, char** argv) {
    static lyrvan::MemoryCredentialStore store;
    lyrvan::RunOptions options;
    options.console_to_stdout = true;
    options.credential_store = &store;
    options.dialog_driver = drive;
    options.mock_capture_devices = true;
    options.extra_page_script = "window.__SELFTEST__ = Object.freeze({mode: " +
                                js_string(std::getenv("LYRVAN_SELFTEST_MODE")) + ", root: " +
                                js_string(std::getenv("LYRVAN_SELFTEST_ROOT")) + ", port: " +
                                js_string(std::getenv("LYRVAN_SELFTEST_PORT")) + "});";
    lyrvan::run_app(argc, argv, std::move(options));
}
