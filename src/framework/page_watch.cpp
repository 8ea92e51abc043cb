/*
 * Watches one window's web process and recovers its page. A timer drives PingClock, which decides
 * when to send a trivial script as a ping; on a hang the web process is ended, and the signal for
 * that arrives in terminated just as a crash does. From there the page is reloaded by an idle
 * source or, in a crash loop, a dialog asks the user. The callbacks get the PageWatch as a raw
 * pointer, so the destructor must detach them. dead_ holds from a termination until the next
 * reload and keeps pings from being sent.
 */
#include "page_watch.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "app.h"
#include "gobject_ptr.h"

namespace lyrvan::fw {

namespace {

const char* reason_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was ended by the program";
    }
    return "ended";
}

// What the crash-loop dialog answers.
constexpr int kReloadResponse = 1;
// Own response ids are positive because GTK's built-in ones, such as that for closing the dialog,
// are negative.
constexpr int kQuitResponse = 2;

}  // namespace

// A friend of PageWatch, so these C-style callbacks reach its private state.
struct PageWatchSignals {
    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        static_cast<PageWatch*>(data)->terminated(reason_text(reason));
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<PageWatch*>(data);
        // A ping sent to the old page must not count against the new one.
        if (event == WEBKIT_LOAD_STARTED) self->ping_.reset();
        // The recovered page has read the flag by now; a later load of the
        // page is an ordinary one.
        if (event == WEBKIT_LOAD_FINISHED && self->notice_) {
            webkit_user_content_manager_remove_script(self->ucm_, self->notice_);
            webkit_user_script_unref(self->notice_);
            self->notice_ = nullptr;
        }
    }

    static gboolean on_tick(gpointer data) {
        static_cast<PageWatch*>(data)->tick();
        return G_SOURCE_CONTINUE;
    }

    static void on_ping_answer(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        // Any error but a cancellation counts as an answer and ends the wait. The ping given up
        // after a hang is cancelled as well, so it cannot pass for the answer to a later one.
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error) g_error_free(error);
        // A cancelled ping belongs to a watch that is gone.
        if (!cancelled) static_cast<PageWatch*>(data)->ping_.answered();
    }

    static gboolean on_reload(gpointer data) {
        auto* self = static_cast<PageWatch*>(data);
        // Returning removes the source, so its id is cleared first. Left in place, it would keep
        // terminated from queuing another reload and have the destructor remove a source that is
        // gone.
        self->reload_source_ = 0;
        self->reload();
        return G_SOURCE_REMOVE;
    }

    static void on_dialog_destroy(GtkWidget*, gpointer data) { static_cast<PageWatch*>(data)->dialog_ = nullptr; }

    static void on_dialog_response(GtkDialog* dialog, int response, gpointer data) {
        auto* self = static_cast<PageWatch*>(data);
        // This runs on_dialog_destroy, which clears dialog_, so a later give_up can open a new
        // dialog.
        gtk_widget_destroy(GTK_WIDGET(dialog));
        if (response == kQuitResponse) {
            self->app_.quit(0);
            return;
        }
        // Any other answer, closing the dialog too, is another try.
        self->history_.forgive();
        self->reload();
    }
};

PageWatch::PageWatch(App& app, std::string label, GtkWidget* window, WebKitWebView* view,
                     WebKitUserContentManager* ucm)
    : app_(app), label_(std::move(label)), window_(window), view_(view), ucm_(ucm),
      ping_(app.spec().page_answer_timeout) {
    cancel_ = g_cancellable_new();
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(PageWatchSignals::on_terminated), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(PageWatchSignals::on_load_changed), this);
    const auto every = std::chrono::duration_cast<std::chrono::milliseconds>(ping_.timeout()) / 4;
    // Four ticks span the timeout, which leaves room for the three that PingClock asks for. A
    // timeout of 10 s ticks every 2500 ms; one of 800 ms would give 200 and is raised to 250.
    timer_ = g_timeout_add(static_cast<guint>(std::max<long>(250, every.count())), PageWatchSignals::on_tick, this);
}

PageWatch::~PageWatch() {
    if (timer_) g_source_remove(timer_);
    if (reload_source_) g_source_remove(reload_source_);
    // A ping on its way cannot be disconnected like a signal. Cancelling it makes on_ping_answer
    // return without touching this object.
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    g_signal_handlers_disconnect_by_data(view_, this);
    if (notice_) {
        webkit_user_content_manager_remove_script(ucm_, notice_);
        webkit_user_script_unref(notice_);
    }
    if (dialog_) {
        // Disconnected first, so that destroying the dialog does not call back into this object.
        g_signal_handlers_disconnect_by_data(dialog_, this);
        gtk_widget_destroy(dialog_);
    }
}

void PageWatch::dialog_closed() {
    if (dialogs_ > 0) --dialogs_;
    // Time spent in the dialog must not count as silence. Pings resume on a later tick, once no
    // dialog is open.
    ping_.reset();
}

void PageWatch::tick() {
    // There is no GdkWindow until the widget is realized; such a window counts as not shown.
    GdkWindow* gw = gtk_widget_get_window(window_);
    const bool shown = gw && gtk_widget_get_mapped(window_) &&
                       !(gdk_window_get_state(gw) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN));
    switch (ping_.tick(HealthClock::now(), shown && !dead_ && dialogs_ == 0)) {
        case PingClock::Act::Nothing:
            return;
        case PingClock::Act::SendPing:
            // The script has no effect. Its answer only shows that the page's thread still runs
            // scripts.
            webkit_web_view_evaluate_javascript(view_, "0", 1, nullptr, nullptr, cancel_,
                                                PageWatchSignals::on_ping_answer, this);
            return;
        case PingClock::Act::Hung: {
            const auto secs = std::chrono::duration_cast<std::chrono::seconds>(ping_.timeout()).count();
            std::fprintf(stderr, "the page of window `%s` did not answer for %lld s; ending its web process\n",
                         label_.c_str(), static_cast<long long>(secs));
            // The answer of the hung ping will never come; a new one is
            // sent to the new web process.
            g_cancellable_cancel(cancel_);
            g_object_unref(cancel_);
            // A cancelled GCancellable stays cancelled, so the next ping would fail at once with
            // the old one.
            cancel_ = g_cancellable_new();
            // WebKit reports this through "web-process-terminated", so a hang also counts towards
            // the crash loop.
            webkit_web_view_terminate_web_process(view_);
            return;
        }
    }
}

void PageWatch::terminated(const char* reason) {
    dead_ = true;
    ping_.reset();
    // The current end is counted too, so the third within the window opens the dialog. dead_ then
    // stays set until the user picks another try.
    if (history_.record(HealthClock::now()) == TerminationHistory::Next::GiveUp) {
        std::fprintf(stderr,
                     "the web process of window `%s` %s; it ended %d times within a minute, so its page is not "
                     "reloaded again\n",
                     label_.c_str(), reason, TerminationHistory::kLoopCount);
        give_up();
        return;
    }
    std::fprintf(stderr, "the web process of window `%s` %s; reloading its page\n", label_.c_str(), reason);
    // At most one reload is queued, and it runs from the main loop after the signal handler has
    // returned.
    if (!reload_source_) reload_source_ = g_idle_add(PageWatchSignals::on_reload, this);
}

void PageWatch::reload() {
    // notice_ stays set until a load finishes, so a process that ends before that is reloaded with
    // the script already in place, not with a second copy.
    if (!notice_) {
        const std::string origin = app_.origin() + "/*";
        const char* allow[] = {origin.c_str(), nullptr};
        // Page scripts can read the property but not overwrite or delete it. It is set at document
        // start, so the page's own scripts find it, and only in a top frame under the program's
        // own origin.
        const std::string script = std::string("Object.defineProperty(window, '") + kRecoveredFlag +
                                   "', { value: true, enumerable: false, configurable: false, writable: false });";
        notice_ = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm_, notice_);
    }
    // Lets the timer ping again, now that a page is on its way.
    dead_ = false;
    webkit_web_view_reload(view_);
}

void PageWatch::give_up() {
    if (dialog_) return;
    GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(window_),
                                          static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                          "The page stopped unexpectedly three times within a minute.");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(d), "%s",
        "The web engine that shows it ended each time, so Lyrvan Desktop did not reload it again. Your sign-in "
        "and settings are kept. Quit and start the program again, or try reloading the page once more.");
    const char* title = gtk_window_get_title(GTK_WINDOW(window_));
    gtk_window_set_title(GTK_WINDOW(d), title ? title : "");
    gtk_dialog_add_button(GTK_DIALOG(d), "_Quit", kQuitResponse);
    gtk_dialog_add_button(GTK_DIALOG(d), "_Reload", kReloadResponse);
    // Pressing Enter quits, so another round of reloads takes a deliberate choice.
    gtk_dialog_set_default_response(GTK_DIALOG(d), kQuitResponse);
    g_signal_connect(d, "response", G_CALLBACK(PageWatchSignals::on_dialog_response), this);
    // The dialog can also go down with its parent window, without a response. dialog_ would then
    // point to a destroyed widget.
    g_signal_connect(d, "destroy", G_CALLBACK(PageWatchSignals::on_dialog_destroy), this);
    dialog_ = d;
    gtk_widget_show(d);
    App::drive_dialog(GTK_DIALOG(d));
}

}  // namespace lyrvan::fw
