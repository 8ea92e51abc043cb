/*
 * Builds a GTK window around a WebKit view, passes the page's messages on to the App, and limits
 * where the page may go and what it may use. The constructor prepares scripts, view and signal
 * handlers before it loads the first address; from then on the static handlers of `WindowSignals`
 * drive the window. Closing is a loop between `close_flow_`, which decides, and `run`, which asks
 * the page, asks the user or destroys the window. Once GTK reports the destruction, `window_` and
 * `view_` are null, so code that can run later has to test them first.
 */
#include "window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <utility>

#include "bridge_script.h"
#include "diagnostics.h"
#include "download_name.h"
#include "gobject_ptr.h"
#include "link_policy.h"
#include "page_watch.h"
#include "responder.h"
#include "shell_open.h"
#include "url.h"
#include "window_background.h"

namespace lyrvan::fw {

namespace {

// Replies of calls that came without the key. They are never answered;
// dropping a reply would answer it (with undefined), so they are kept, up to
// a bound that a misbehaving frame cannot push memory past.
struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
};
using HeldReply = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

std::deque<HeldReply>& held_replies() {
    static std::deque<HeldReply> q;
    return q;
}

// Takes a reference of its own, as the caller's is not kept beyond the signal. From the 10001st
// reply on, the oldest one is let go for each new one.
void hold_reply(WebKitScriptMessageReply* reply) {
    auto& q = held_replies();
    q.emplace_back(webkit_script_message_reply_ref(reply));
    if (q.size() > 10000) q.pop_front();
}

bool is_scheme(std::string_view uri, std::string_view scheme) {
    auto u = parse_url(uri);
    return u && u->scheme == scheme;
}

// The answers of the question a close asks when the page could not save.
constexpr int kKeepOpenResponse = 1;
constexpr int kCloseAnywayResponse = 2;

// One flush request out to a page; freed by its answer.
struct FlushAsk {
    // A bare pointer, valid as long as the ask is not cancelled: `stop_asking` cancels before the
    // Window goes, and `on_flush_answer` leaves the window alone after a cancel.
    Window* window;
    std::uint64_t request;
};

}  // namespace

// Callbacks for GTK and WebKit, which take plain functions. `data` is the Window, except in the
// popup handlers, which get the App or nothing, because a popup has no Window object.
struct WindowSignals {
    // A message ends in one of three ways: dropped with its reply held back, refused with an error
    // the page can read, or passed to the App as a call. TRUE tells WebKit that the reply is dealt
    // with here, also when it comes later.
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer data) {
        auto* self = static_cast<Window*>(data);
        App& app = self->app_;
        if (!jsc_value_is_string(value)) {
            diagnostic("dropped a command bridge message that is not text");
            hold_reply(reply);
            return TRUE;
        }
        GCharPtr text(jsc_value_to_string(value));
        BridgeIntake in = take_bridge_message(text.get() ? text.get() : "", app.bridge_key());
        text.reset();
        if (in.kind == BridgeIntake::Dropped) {
            diagnostic(in.note);
            hold_reply(reply);
            return TRUE;
        }
        // Made only after the dropped cases have returned, since those must stay unanswered. It is
        // shared because the call carries it on beyond this handler.
        auto responder = std::make_shared<ScriptReplyResponder>(app.gate(), reply, jsc_value_get_context(value));
        if (in.kind == BridgeIntake::Refused) {
            responder->send(Answer::failure(in.error));
            return TRUE;
        }
        CommandCall call;
        call.name = std::move(in.message.command);
        call.payload = std::move(in.message.payload);
        // A window holds a single view, so both labels are the same.
        call.window_label = self->label();
        call.webview_label = self->label();
        // Judged by the address shown when the message arrives, not by the one the window was
        // opened with.
        call.local = self->shows_own_page();
        call.app = &app;
        call.responder = std::move(responder);
        app.handle_call(std::move(call));
        return TRUE;
    }

    // Hands an address to the user's default application: exactly the
    // address the check approved, as its parser wrote it back.
    static void open_external(Window* self, const std::string& uri) {
        // An address the check refuses is ignored without a message. `self` may be null here: the
        // popup policy passes no window.
        if (!is_external_address(uri)) return;
        auto st = open_with_default_app(uri);
        if (!st.ok()) diagnostic(st.error());
        (void)self;
    }

    // An http(s) navigation to another origin that no frame of the page may
    // show can only be the main frame's: it is refused here, before any
    // request leaves. (WebKit does not say at this point which frame a
    // navigation is for.)
    static bool main_frame_must_stay(Window* self, const std::string& uri) {
        // Other schemes are not decided here; the caller goes on with its own list for them.
        if (!(is_scheme(uri, "http") || is_scheme(uri, "https"))) return false;
        if (origin_of(uri) == self->page_origin_) return false;
        const auto& frames = self->app_.spec().frame_may_show;
        return !(frames && frames(uri));
    }

    // TRUE means the decision was made here, FALSE leaves it to WebKit, which then goes ahead. A
    // main-frame load can pass through twice: before the request with the navigation, and again
    // with the response.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        auto* self = static_cast<Window*>(data);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* nav = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
                if (main_frame_must_stay(self, uri)) {
                    diagnostic("kept the main frame on its own origin");
                    // Only a user's click or key press opens another application; a script that
                    // navigates by itself just has its navigation ignored.
                    if (webkit_navigation_action_is_user_gesture(nav)) open_external(self, uri);
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                // Frames may show http(s), data and blob pages (the policy's
                // frame-src decides); the main frame is also held to its
                // origin when the response arrives, where frames can be told
                // apart.
                if (is_scheme(uri, "http") || is_scheme(uri, "https") || is_scheme(uri, "data") ||
                    is_scheme(uri, "blob") || is_scheme(uri, "about") || origin_of(uri) == self->page_origin_)
                    return FALSE;
                // What is left are schemes the view does not load, such as mailto and tel. A click
                // hands them to the default application, and the view stays where it is.
                if (webkit_navigation_action_is_user_gesture(nav)) open_external(self, uri);
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            // Decided before WebKit emits "create", so only an empty or about:blank address gets
            // as far as `on_create`.
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                auto* nav = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
                if (is_external_address(uri)) {
                    open_external(self, uri);
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                // A blank window that the page writes and prints.
                if (uri.empty() || uri == "about:blank") return FALSE;
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* rd = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                // Catches a main-frame load that the first check had to let through because a
                // frame would be allowed to show the same address. Responses for frames skip this
                // test.
                if (webkit_response_policy_decision_is_main_frame_main_resource(rd)) {
                    std::string uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(rd));
                    if (origin_of(uri) != self->page_origin_) {
                        diagnostic("kept the main frame on its own origin");
                        webkit_policy_decision_ignore(decision);
                        return TRUE;
                    }
                }
                // A type WebKit cannot display, an archive for instance, is saved as a download
                // instead.
                if (!webkit_response_policy_decision_is_mime_type_supported(rd)) {
                    webkit_policy_decision_download(decision);
                    return TRUE;
                }
                return FALSE;
            }
            default:
                return FALSE;
        }
    }

    // Whatever is not allowed explicitly falls through to the refusal at the end. A request for
    // microphone and camera together is refused as a whole, and the device list is open only to
    // the program's own page.
    static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
        auto* self = static_cast<Window*>(data);
        bool own = self->shows_own_page();
        if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
            auto* um = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
            // The microphone, for the program's own page only; no camera,
            // no screen.
            if (own && webkit_user_media_permission_is_for_audio_device(um) &&
                !webkit_user_media_permission_is_for_video_device(um) &&
                !webkit_user_media_permission_is_for_display_device(um)) {
                webkit_permission_request_allow(request);
                return TRUE;
            }
        } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request) && own) {
            webkit_permission_request_allow(request);
            return TRUE;
        }
        webkit_permission_request_deny(request);
        return TRUE;
    }

    // Shows alert, confirm, prompt and leave-page questions as a GTK dialog in place of WebKit's
    // own. The message goes through "%s", so a percent sign in the page's text is not read as a
    // format.
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* self = static_cast<Window*>(data);
        const auto kind = webkit_script_dialog_get_dialog_type(dialog);
        const bool question = kind != WEBKIT_SCRIPT_DIALOG_ALERT;
        GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(self->window_), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                              question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                              question ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                              webkit_script_dialog_get_message(dialog));
        gtk_window_set_title(GTK_WINDOW(d), self->spec_.title.c_str());
        GtkWidget* entry = nullptr;
        if (kind == WEBKIT_SCRIPT_DIALOG_PROMPT) {
            // The entry belongs to the dialog and goes with it, so its text has to be read before
            // the dialog is destroyed.
            entry = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
            gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
            gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(d))), entry);
            gtk_widget_show(entry);
        }
        gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
        gtk_widget_show(d);
        App::drive_dialog(GTK_DIALOG(d));
        // The page waits for the answer: a deletion acts only on a yes.
        if (self->watch_) self->watch_->dialog_opened();
        // gtk_dialog_run turns a main loop of its own, so timers and other signals are handled
        // before it returns.
        const int response = gtk_dialog_run(GTK_DIALOG(d));
        if (self->watch_) self->watch_->dialog_closed();
        // Closing the dialog counts as no. A prompt then gets no text at all, which is different
        // from an empty answer.
        const bool yes = response == GTK_RESPONSE_OK;
        if (kind == WEBKIT_SCRIPT_DIALOG_CONFIRM || kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, yes);
        if (kind == WEBKIT_SCRIPT_DIALOG_PROMPT && yes)
            webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(entry)));
        gtk_widget_destroy(d);
        return TRUE;
    }

    // TRUE keeps WebKit from showing its error page. Other errors return FALSE and get the normal
    // error page.
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer) {
        // A navigation the policy stopped is no failure to show the user.
        return g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
               g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // WebKit reports the end of a load after a failed one too, so the hook does not prove that
        // the page arrived.
        if (event == WEBKIT_LOAD_FINISHED && self->app_.spec().on_page_loaded) self->app_.spec().on_page_loaded(self->label());
    }

    static void on_popup_ready(WebKitWebView* view, gpointer) {
        GtkWidget* w = gtk_widget_get_toplevel(GTK_WIDGET(view));
        gtk_widget_show_all(w);
    }

    static void on_popup_close(WebKitWebView* view, gpointer) {
        gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    }

    // Connected to the top-level window, so it runs whichever way the popup goes: by its page, by
    // the user or after a crash. It balances the `popup_opened` call in `on_create`.
    static void on_popup_destroy(GtkWidget*, gpointer data) { static_cast<App*>(data)->popup_closed(); }

    // window.open("") from the page: a plain window for a page it writes
    // (printing); it carries no bridge.
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer data) {
        auto* self = static_cast<Window*>(data);
        GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(top), 900, 700);
        gtk_window_set_transient_for(GTK_WINDOW(top), GTK_WINDOW(self->window_));
        // WebKit expects the view returned from "create" to be related to the asking one; this
        // also puts both in the same web process, so the opener can write into the popup.
        GtkWidget* popup = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, nullptr));
        gtk_container_add(GTK_CONTAINER(top), popup);
        g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_popup_ready), nullptr);
        g_signal_connect(popup, "close", G_CALLBACK(on_popup_close), nullptr);
        g_signal_connect(popup, "decide-policy", G_CALLBACK(on_popup_policy), nullptr);
        g_signal_connect(popup, "web-process-terminated", G_CALLBACK(on_popup_terminated), nullptr);
        self->app_.popup_opened();
        g_signal_connect(top, "destroy", G_CALLBACK(on_popup_destroy), &self->app_);
        // WebKit takes over the view and loads it. The window is not shown here but in
        // `on_popup_ready`, once its properties are known.
        return popup;
    }

    // A popup's page was written by its opener, which shares its web
    // process: nothing is left to reload, the opener recovers on its own.
    static void on_popup_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
        std::fprintf(stderr, "the web process of a page's popup window ended; closing the popup\n");
        gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    }

    // A written popup page stays blank-origin; links in it open outside.
    static gboolean on_popup_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
        // The cast below fits only the two navigation types, so responses leave first.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
        if (uri == "about:blank" || is_scheme(uri, "data") || is_scheme(uri, "blob")) return FALSE;
        if (is_external_address(uri) && webkit_navigation_action_is_user_gesture(nav)) open_external(nullptr, uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // The window manager's close, Alt+F4 and the page's own close all come
    // here; the flow decides when the window goes.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        // The TRUE that follows stops GTK from destroying the window itself, which would cut off a
        // page that is still saving.
        static_cast<Window*>(data)->request_close(CloseFlow::By::User);
        return TRUE;
    }

    static void on_flush_answer(GObject* source, GAsyncResult* result, gpointer data) {
        // Frees the request on each way out, the cancelled one included.
        std::unique_ptr<FlushAsk> ask(static_cast<FlushAsk*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::string answer;
        // A missing or non-text result leaves `answer` empty, which `flush_answered` treats as a
        // page that cannot answer.
        if (value && jsc_value_is_string(value)) {
            GCharPtr text(jsc_value_to_string(value));
            if (text) answer = text.get();
        }
        if (value) g_object_unref(value);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error) g_error_free(error);
        // A cancelled ask belongs to a window that is gone or stopped waiting.
        if (!cancelled) ask->window->flush_answered(ask->request, answer);
    }

    static gboolean on_close_deadline(gpointer data) {
        auto* self = static_cast<Window*>(data);
        // Cleared first, because this source ends with the return below: `stop_asking` must not
        // remove it again, and `close_deadline` sets a new timer only when none is noted.
        self->close_timer_ = 0;
        self->close_deadline();
        return G_SOURCE_REMOVE;
    }

    static void on_close_question(GtkDialog* dialog, int response, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // The pointer is cleared and the handlers are cut before the dialog is destroyed, so
        // `drop_question`, which `run` may call next, finds nothing to destroy a second time.
        self->close_question_ = nullptr;
        g_signal_handlers_disconnect_by_data(dialog, self);
        gtk_widget_destroy(GTK_WIDGET(dialog));
        // Closing the question itself keeps the window, as "Keep open" does.
        self->run(self->close_flow_.user_answered(response == kCloseAnywayResponse));
    }

    static void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // A page without its process can no longer answer a save request, so the flow learns of it
        // at once and need not wait for the deadline.
        self->run(self->close_flow_.page_gone());
    }

    // The page's own background ("theme-color"): painted from now on behind
    // it, and remembered for the first frame of the next start.
    static void on_theme_color(WebKitWebView* view, GParamSpec*, gpointer data) {
        auto* self = static_cast<Window*>(data);
        GdkRGBA c{};
        // A page without a theme colour, or with a translucent one, changes nothing: what lies
        // behind the page has to be opaque.
        if (!self->shows_own_page() || !webkit_web_view_get_theme_color(view, &c) || c.alpha < 1.0) return;
        const std::string hex = background_hex(c.red, c.green, c.blue);
        self->paint_background(hex);
        self->app_.remember_background(hex);
    }
    // The same colour as the page sends it itself: WebKit reports no
    // theme-colour change while it draws without accelerated compositing.
    static void on_page_background(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<Window*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!self->shows_own_page() || !value || !jsc_value_is_string(value)) return;
        GCharPtr text(jsc_value_to_string(value));
        // The text comes from the page, so it is used only if it parses as a colour; anything else
        // keeps the old one.
        auto hex = parse_background(text.get() ? text.get() : "");
        if (!hex) return;
        self->paint_background(*hex);
        self->app_.remember_background(*hex);
    }
#if LYRVAN_AUTOMATION
    // The session's "close window" closes it the way the user does.
    static void on_automated_close(WebKitWebView*, gpointer data) { static_cast<Window*>(data)->close(); }
#endif

    static void on_destroy(GtkWidget*, gpointer data) {
        auto* self = static_cast<Window*>(data);
        // The timer, the pending save request and the question all refer to this Window, so they
        // go before the pointers are cleared and the App is told.
        self->stop_asking();
        self->drop_question();
        self->watch_.reset();
        // Null tells the destructor that the widgets are already gone, so it does not destroy them
        // again.
        self->window_ = nullptr;
        self->view_ = nullptr;
        // A copy, so that the App does not work with a name stored in the Window it deletes.
        std::string label = self->label();
        // The App deletes the Window; nothing of it is touched after this.
        self->app_.window_closed(label);
    }
};

// The order counts: message handlers and scripts belong to the content manager, the view is built
// on that manager, and the address is loaded last. A page loaded earlier could start without its
// bridge or navigate before the policy handlers are connected.
Window::Window(App& app, WindowSpec spec) : app_(app), spec_(std::move(spec)) {
    ucm_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm_, std::string(kBridgeHandlerName).c_str(),
                                                                            nullptr);
    std::string signal = "script-message-with-reply-received::" + std::string(kBridgeHandlerName);
    // The part behind "::" has to equal the registered handler name; otherwise the signal never
    // reaches this function.
    g_signal_connect(ucm_, signal.c_str(), G_CALLBACK(WindowSignals::on_message), this);

    webkit_user_content_manager_register_script_message_handler(ucm_, kPageBackgroundHandlerName);
    g_signal_connect(ucm_, (std::string("script-message-received::") + kPageBackgroundHandlerName).c_str(),
                     G_CALLBACK(WindowSignals::on_page_background), this);

    const std::string own = app_.origin();
    // Limits the script, which carries the bridge key, to pages of the program's own origin.
    // Together with the top-frame setting below, neither a frame nor a foreign page gets it.
    const std::string allow_pattern = own + "/*";
    const char* allow[] = {allow_pattern.c_str(), nullptr};
    // Everything is joined into one script that runs before the page's own code. The bridge comes
    // first, so the plugin parts behind it find it in place.
    std::string script = bridge_script(app_.bridge_key(), app_.deliver_name(), own, app_.flush_name());
    for (const auto& p : app_.plugins().items()) script += "\n" + p->page_script();
    if (const std::string marks = rendering_page_script(app_.rendering()); !marks.empty()) script += "\n" + marks;
    if (!app_.spec().extra_page_script.empty()) script += "\n" + app_.spec().extra_page_script;
    WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(ucm_, us);
    webkit_user_script_unref(us);

#if LYRVAN_AUTOMATION
    // A driven start hands this view to the WebDriver session.
    const gboolean automated = !app_.spec().automated_window.empty() && app_.spec().automated_window == spec_.label;
    // Automation control can only be set while the view is being built, so the label is compared
    // beforehand. An empty `automated_window` matches no window, not even one with an empty label.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(), "user-content-manager",
                                         ucm_, "is-controlled-by-automation", automated, nullptr));
#else
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(),
                                         "user-content-manager", ucm_, nullptr));
#endif
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, app_.spec().console_to_stdout);
    // With any other rendering value WebKit's own choice stays in force.
    if (app_.rendering() == Rendering::Software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    else if (app_.rendering() == Rendering::Accelerated)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    if (app_.spec().mock_capture_devices) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);

    g_signal_connect(view_, "decide-policy", G_CALLBACK(WindowSignals::on_decide_policy), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(WindowSignals::on_permission), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(WindowSignals::on_script_dialog), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(WindowSignals::on_load_failed), this);
    g_signal_connect(view_, "create", G_CALLBACK(WindowSignals::on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(WindowSignals::on_load_changed), this);
    g_signal_connect(view_, "notify::theme-color", G_CALLBACK(WindowSignals::on_theme_color), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(WindowSignals::on_web_process_gone), this);
#if LYRVAN_AUTOMATION
    if (automated) g_signal_connect(view_, "close", G_CALLBACK(WindowSignals::on_automated_close), this);
#endif

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Needs both widgets and therefore comes after the view was made, but before anything is
    // shown, so the first frame already has the right colour.
    paint_background(app_.window_background());
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_set_title(w, spec_.title.c_str());
    gtk_window_set_default_size(w, static_cast<int>(spec_.width), static_cast<int>(spec_.height));
    GdkGeometry geo{};
    int hints = 0;
    // GTK takes width and height together, so a missing one gets a value that does not restrict
    // it. A minimum width of 400 alone gives 400 by 0; a maximum width of 800 alone gives 800 by
    // G_MAXSHORT.
    if (spec_.min_width || spec_.min_height) {
        geo.min_width = static_cast<int>(spec_.min_width.value_or(0));
        geo.min_height = static_cast<int>(spec_.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (spec_.max_width || spec_.max_height) {
        geo.max_width = static_cast<int>(spec_.max_width.value_or(G_MAXSHORT));
        geo.max_height = static_cast<int>(spec_.max_height.value_or(G_MAXSHORT));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints) gtk_window_set_geometry_hints(w, nullptr, &geo, static_cast<GdkWindowHints>(hints));
    gtk_window_set_resizable(w, spec_.resizable);
    gtk_window_set_decorated(w, spec_.decorations);
    gtk_window_set_keep_above(w, spec_.always_on_top);
    gtk_window_set_skip_taskbar_hint(w, spec_.skip_taskbar);
    if (spec_.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    // A position counts only when both coordinates are given. It is applied after centring.
    if (spec_.x && spec_.y) gtk_window_move(w, static_cast<int>(*spec_.x), static_cast<int>(*spec_.y));
    if (spec_.maximized) gtk_window_maximize(w);
    if (spec_.fullscreen) gtk_window_fullscreen(w);
    const auto& spec_app = app_.spec();
    // Four bytes per pixel: an icon of 32 by 32 needs 4096 bytes, and a shorter buffer is skipped,
    // as the pixbuf would read past its end. The pixbuf does not copy the bytes, so the App's spec
    // has to keep them while the icon is in use.
    if (spec_app.icon_width > 0 && spec_app.icon_rgba.size() >= size_t(spec_app.icon_width) * spec_app.icon_height * 4) {
        GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(spec_app.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                            spec_app.icon_width, spec_app.icon_height,
                                                            spec_app.icon_width * 4, nullptr, nullptr));
        gtk_window_set_icon(w, icon.get());
    }
    // The container takes over the view, which then goes with the window; that is why the
    // destructor releases `ucm_` but not `view_`.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(WindowSignals::on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(WindowSignals::on_destroy), this);
    watch_ = std::make_unique<PageWatch>(app_, spec_.label, window_, view_, ucm_);

    std::string uri = spec_.external_url ? spec_.url : own_page_uri(own, spec_.url);
    // Set before the load, because the first navigation is already compared with it. With an
    // external address this is that site's origin: its page may move about there, yet
    // `shows_own_page` stays false and withholds the program's own rights from it.
    page_origin_ = origin_of(uri);
    webkit_web_view_load_uri(view_, uri.c_str());
    if (spec_.visible) {
        gtk_widget_show_all(window_);
        if (!spec_.focus) gtk_window_set_focus_on_map(w, FALSE);
    } else {
        // The view is marked visible although its window is hidden, so showing the window alone is
        // enough later.
        gtk_widget_show(GTK_WIDGET(view_));
    }
}

// Serves two cases. After `on_destroy` the widgets are gone and only the references held here are
// released; if the App deletes a Window that still stands, the widgets are destroyed here as well.
Window::~Window() {
    stop_asking();
    drop_question();
    watch_.reset();
    if (background_css_) g_object_unref(background_css_);
    if (ucm_) {
        // The view holds a reference to the manager too, so it may live longer than this object;
        // its handlers must not point here any more.
        g_signal_handlers_disconnect_by_data(ucm_, this);
        g_object_unref(ucm_);
    }
    if (window_) {
        // Disconnect handlers so destruction does not re-enter them.
        g_signal_handlers_disconnect_by_data(window_, this);
        if (view_) g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(window_);
    }
}

// No callback is passed, so neither the result nor an error in the script comes back to the
// caller.
void Window::eval(const std::string& script) {
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// Acts only on a window that is on screen and not already active. A hidden or minimized one stays
// as it is, since raising it would bring up what the user put away.
void Window::request_focus() {
    if (!window_ || !gtk_widget_get_visible(window_)) return;
    GdkWindow* gw = gtk_widget_get_window(window_);
    if (!gw) return;
    if (gdk_window_get_state(gw) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) return;
    if (gtk_window_is_active(GTK_WINDOW(window_))) return;
    gdk_window_raise(gw);
    gdk_window_focus(gw, gtk_get_current_event_time());
}

// Takes the way of the window manager's close: the delete event arrives in `on_delete`, so the
// page still gets its chance to save.
void Window::close() {
    if (window_) gtk_window_close(GTK_WINDOW(window_));
}

// Skips the delete event in order to tell the flow that a signal, not the user, wants the end.
void Window::close_on_signal() { request_close(CloseFlow::By::Signal); }

void Window::request_close(CloseFlow::By by) {
    if (!window_) return;
    // Only the program's own page is asked, and only its answer counts.
    run(close_flow_.close_requested(CloseClock::now(), by, view_ && shows_own_page()));
}

// Carries out each decision of `close_flow_`; answers, timeouts and requests all come through
// here. Closing returns at once, because destroying the window lets the App delete this object.
void Window::run(CloseFlow::Act act) {
    if (!window_) return;
    switch (act.kind) {
        case CloseFlow::Act::Nothing:
            break;
        case CloseFlow::Act::AskPage:
            ask_page(act.request, act.deadline);
            break;
        case CloseFlow::Act::AskUser:
            // The page's answer is no longer waited for, so its timer must not close the window
            // while the user is still choosing.
            stop_asking();
            ask_user();
            break;
        case CloseFlow::Act::Close:
            stop_asking();
            destroy();
            return;
    }
    // The question stands only while the flow waits for its answer.
    if (close_flow_.state() != CloseFlow::State::Choosing) drop_question();
}

void Window::drop_question() {
    // Emptied before the dialog is destroyed, so a nested call finds no dialog. The handlers are
    // cut next, so that removing the question is not taken for an answer to it.
    GtkWidget* q = std::exchange(close_question_, nullptr);
    if (!q) return;
    g_signal_handlers_disconnect_by_data(q, this);
    gtk_widget_destroy(q);
}

void Window::ask_page(std::uint64_t request, CloseClock::time_point deadline) {
    // At most one request is out at a time; an older one is cancelled together with its timer.
    // WebKit calls the callback in the cancelled case too, and that is where the `FlushAsk` is
    // freed.
    stop_asking();
    flush_cancel_ = g_cancellable_new();
    const std::string body = flush_request_script(app_.flush_name());
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), static_cast<gssize>(body.size()), nullptr,
                                                   nullptr, nullptr, flush_cancel_, WindowSignals::on_flush_answer,
                                                   new FlushAsk{this, request});
    // Rounded up so that the timer does not fire before the deadline: 1500.2 ms become 1501. A
    // deadline already past gives 0 and fires on the next turn of the main loop.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - CloseClock::now());
    close_timer_ = g_timeout_add(static_cast<guint>(std::max<long long>(0, left.count())), WindowSignals::on_close_deadline,
                                 this);
}

// Only the exact words "saved" and "unsaved" are answers; any other text, the empty one included,
// counts as a failed page. The request number goes along so that the flow knows which ask is
// meant.
void Window::flush_answered(std::uint64_t request, const std::string& answer) {
    if (answer == "saved" || answer == "unsaved") {
        // An answer from a page that is no longer ours is no answer.
        if (!shows_own_page()) return run(close_flow_.page_failed(request));
        return run(close_flow_.page_answered(
            request, answer == "saved" ? CloseFlow::Reply::Saved : CloseFlow::Reply::Unsaved));
    }
    // No flush entry (a page still starting, a page of another origin) or a
    // web process that went away: nothing there can answer.
    run(close_flow_.page_failed(request));
}

void Window::close_deadline() {
    const CloseFlow::Act act = close_flow_.tick(CloseClock::now());
    // Printed before `run`, because the window and its label may be gone afterwards.
    if (act.kind == CloseFlow::Act::Close) {
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(CloseFlow::kAnswerLimit).count();
        std::fprintf(stderr, "the page of window `%s` did not answer the close within %lld s; closing it all the same\n",
                     spec_.label.c_str(), static_cast<long long>(secs));
    }
    run(act);
    // A timer that fired a moment early looks again shortly.
    if (close_flow_.state() == CloseFlow::State::Flushing && !close_timer_)
        close_timer_ = g_timeout_add(10, WindowSignals::on_close_deadline, this);
}

// Returns at once, unlike the script dialogs; the answer arrives later in `on_close_question`.
// Keeping the window open is the default, so pressing Enter without reading does not give up
// unsaved changes.
void Window::ask_user() {
    GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(window_),
                                          static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                          "Some changes could not be saved yet.");
    gtk_window_set_title(GTK_WINDOW(d), spec_.title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(d), "Close _anyway", kCloseAnywayResponse);
    gtk_dialog_add_button(GTK_DIALOG(d), "_Keep open", kKeepOpenResponse);
    gtk_dialog_set_default_response(GTK_DIALOG(d), kKeepOpenResponse);
    g_signal_connect(d, "response", G_CALLBACK(WindowSignals::on_close_question), this);
    close_question_ = d;
    gtk_widget_show(d);
    App::drive_dialog(GTK_DIALOG(d));
}

// May be called at any time and repeatedly, as the timer and the cancellable are cleared once
// dealt with. The cancelled call still ends in `on_flush_answer`, which then only frees its
// request.
void Window::stop_asking() {
    if (close_timer_) g_source_remove(close_timer_);
    close_timer_ = 0;
    if (flush_cancel_) {
        g_cancellable_cancel(flush_cancel_);
        g_object_unref(flush_cancel_);
        flush_cancel_ = nullptr;
    }
}

// Colours two layers, the view behind the page and the window around the view, so neither shows
// another colour before the page is drawn. A text that is no colour leaves both unchanged.
void Window::paint_background(const std::string& hex) {
    auto valid = parse_background(hex);
    if (!valid || !window_ || !view_) return;
    GdkRGBA c{};
    if (!gdk_rgba_parse(&c, valid->c_str())) return;
    webkit_web_view_set_background_color(view_, &c);
    // The provider is attached once and kept; later colours only replace its style sheet, so
    // providers do not pile up on the window.
    if (!background_css_) {
        background_css_ = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(background_css_),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    const std::string css = background_css(*valid);
    gtk_css_provider_load_from_data(background_css_, css.c_str(), static_cast<gssize>(css.size()), nullptr);
}

void Window::destroy() {
    // The destroy handler tells the App, which deletes this Window afterwards.
    if (window_) gtk_widget_destroy(window_);
}

void Window::minimize() {
    if (window_) gtk_window_iconify(GTK_WINDOW(window_));
}

void Window::toggle_maximize() {
    if (!window_) return;
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) gtk_window_unmaximize(GTK_WINDOW(window_));
    else gtk_window_maximize(GTK_WINDOW(window_));
}

std::string Window::current_uri() const {
    // WebKit gives null as long as nothing was loaded; that and a destroyed view both come out as
    // an empty string.
    const char* u = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return u ? u : "";
}

// Read anew on each call, because the address can change between two messages. Calls, permissions,
// background colours and the save request before closing all depend on it.
bool Window::shows_own_page() const { return origin_of(current_uri()) == app_.origin(); }

}  // namespace lyrvan::fw
