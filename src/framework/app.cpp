/*
 * Builds and runs a GTK application whose pages live in WebKit windows and are served from the
 * program's own assets. App::build prepares rendering, GTK, plug-ins and the web context in that
 * order; run then opens the configured windows from inside the main loop. Page calls enter through
 * handle_call, where the router's decision leads to a refusal, the application's handler, a
 * plug-in or the built-in commands. Asset lookups leave the main thread as tasks and come back to
 * it to answer WebKit. Shutdown is driven by the set of open windows, the popup count and the
 * signal state.
 */
#include "app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "asset_path.h"
#if LYRVAN_AUTOMATION
#include "automation.h"
#endif
#include "bridge_script.h"
#include "diagnostics.h"
#include "download_name.h"
#include "gobject_ptr.h"
#include "link_policy.h"
#include "window.h"
#include "window_background.h"

namespace lyrvan::fw {

namespace {

// Shared by set_dialog_driver and drive_dialog; while it is empty, dialogs are left alone.
DialogDriver& dialog_driver() {
    static DialogDriver d;
    return d;
}

// A relative or empty variable is ignored like an unset one. With XDG_CACHE_HOME unset and
// HOME=/root, the fallback ".cache" gives /root/.cache.
std::string xdg_dir(const char* var, const char* fallback_below_home) {
    const char* v = std::getenv(var);
    if (v && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/" + fallback_below_home;
}

// ---- the asset scheme ---------------------------------------------------------

// The job holds its own copy of the source: the lookup runs on a pool
// thread, which must not reach into the App.
struct SchemeJob {
    AssetSource source;
    std::string key;
    // Stays empty when the lookup finds nothing; scheme_done reads that as "not found".
    std::optional<ServedAsset> asset;
};

// Runs on a pool thread and may overlap with other requests, so the asset source has to tolerate
// concurrent calls.
void scheme_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<SchemeJob*>(data);
    const auto& source = job->source;
    if (source) job->asset = source(job->key);
    // An unknown path gets the start page instead, with status 200 like any other asset; a request
    // fails only if that page is missing too.
    if (!job->asset && source) {
        diagnostic(asset_fallback_text(job->key));
        job->asset = source("/index.html");
    }
    // The result is TRUE even without an asset; the outcome travels in the job, not in the task's
    // return value.
    g_task_return_boolean(task, TRUE);
}

void scheme_done(GObject*, GAsyncResult* result, gpointer data) {
    // Takes over the reference that on_scheme_request added, so the request is released on either
    // way out.
    GObjectPtr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest*>(data));
    auto* job = static_cast<SchemeJob*>(g_task_get_task_data(G_TASK(result)));
    if (!job->asset) {
        GErrorPtr err(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
        webkit_uri_scheme_request_finish_error(request.get(), err.get());
        return;
    }
    // The bytes are moved to a heap vector that GBytes borrows instead of copying; the free
    // function deletes the vector once the last GBytes reference goes.
    auto* bytes = new std::vector<std::uint8_t>(std::move(job->asset->bytes));
    GBytes* gb = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, bytes);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(gb));
    const gint64 length = static_cast<gint64>(g_bytes_get_size(gb));
    // The stream holds its own reference to the bytes, so ours can go here, after the length has
    // been read.
    g_bytes_unref(gb);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), job->asset->content_type.c_str());
    // Content type and policy travel in one header map.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", job->asset->content_type.c_str());
    if (job->asset->csp) soup_message_headers_append(headers, "Content-Security-Policy", job->asset->csp->c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes ownership of the header map, so it is not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request.get(), response.get());
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<App*>(data);
    GCharPtr host;
    if (auto* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
        if (g_uri_get_host(uri)) host.reset(g_strdup(g_uri_get_host(uri)));
        g_uri_unref(uri);
    }
    // A request without a path is treated as one for "/".
    auto key = asset_key(webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/");
    // An unparsable address leaves host null and is refused here, together with a foreign host and
    // a path that yields no key.
    if (!host || app->spec().host != host.get() || !key) {
        GErrorPtr err(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
        webkit_uri_scheme_request_finish_error(request, err.get());
        return;
    }
    // Decoding runs off the main thread, several files at once.
    GTask* task = g_task_new(nullptr, nullptr, scheme_done, g_object_ref(request));
    // Copies the source and key into the job, which the task deletes through the function given
    // here.
    g_task_set_task_data(task, new SchemeJob{app->spec().assets, *key, std::nullopt},
                         [](gpointer p) { delete static_cast<SchemeJob*>(p); });
    g_task_run_in_thread(task, scheme_thread);
    // The running task keeps its own reference, so dropping ours does not cancel it.
    g_object_unref(task);
}

// ---- downloads ----------------------------------------------------------------

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* app = static_cast<App*>(data);
    std::string dir = app->download_dir();
    g_mkdir_with_parents(dir.c_str(), 0755);
    // The callback tells unique_path which candidate names are already taken in the download
    // folder.
    std::string path = unique_path(dir, safe_file_name(suggested ? suggested : ""), [](const std::string& p) {
        return g_file_test(p.c_str(), G_FILE_TEST_EXISTS) != 0;
    });
    // Covers a file that appears between the existence check and the write: WebKit then does not
    // overwrite it.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, path.c_str());
    // TRUE tells WebKit that the destination has been handled, which ends the signal's emission.
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

// Letters and digits are ASCII only: "main-2" passes, "main 2" and an empty label do not.
bool valid_label(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!(g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
    return true;
}

// Gives a JSON null when the payload is not a JSON object or lacks the key, so callers cannot tell
// a missing argument from an explicit null.
Json json_arg(const CommandCall& call, const char* key) {
    if (auto* j = std::get_if<Json>(&call.payload); j && j->is_object()) {
        auto it = j->find(key);
        if (it != j->end()) return *it;
    }
    return nullptr;
}

}  // namespace

void App::set_dialog_driver(DialogDriver d) { dialog_driver() = std::move(d); }

// The driver is called from an idle callback, after the caller has gone back to a main loop. The
// extra reference keeps the dialog alive until then, and the second check covers a driver that was
// cleared or a dialog hidden meanwhile.
void App::drive_dialog(GtkDialog* dialog) {
    if (!dialog_driver()) return;
    g_object_ref(dialog);
    g_idle_add(
        [](gpointer p) -> gboolean {
            auto* d = static_cast<GtkDialog*>(p);
            if (dialog_driver() && gtk_widget_get_visible(GTK_WIDGET(d))) dialog_driver()(d);
            g_object_unref(d);
            return G_SOURCE_REMOVE;
        },
        dialog);
}

Result<std::unique_ptr<App>> App::build(AppBuilder builder, AppSpec spec) {
    std::unique_ptr<App> app(new App());
    app->spec_ = std::move(spec);
    app->plugins_ = std::move(builder.plugins_);
    app->handler_ = std::move(builder.handler_);
    // Must be set before the first early return below: a failed build destroys the App, and its
    // destructor closes the gate.
    app->gate_ = std::make_shared<MainThreadGate>();
    app->key_ = random_token();
    app->deliver_ = "__lyrvan_event_" + random_token();
    app->flush_ = "__lyrvan_flush_" + random_token();

    // Chosen before the display opens, which depends on it.
    app->rendering_ = choose_rendering(read_gpu_facts());
    prepare_toolkit(app->rendering_.rendering);
    if (!gtk_init_check(nullptr, nullptr)) return make_error("Failed to initialize GTK: cannot open a display");
    // Both folders must be known before the plug-ins' setup and init_web_context, which creates
    // them.
    app->data_dir_ = xdg_dir("XDG_DATA_HOME", ".local/share") + "/" + app->spec_.identifier;
    app->cache_dir_ = xdg_dir("XDG_CACHE_HOME", ".cache") + "/" + app->spec_.identifier;
    // Plug-ins first: a second copy ends in the first of them, before the
    // web engine is started for nothing.
    for (const auto& p : app->plugins_.items()) {
        if (auto st = p->setup(*app); !st) return make_error("plug-in " + p->name() + ": " + st.error());
    }
    if (auto st = app->init_web_context(); !st) return make_error(st.error());
    // The configured colour comes first; a valid one stored by an earlier run replaces it. Only
    // the stored one goes into stored_background_, so remember_background can tell whether the
    // file needs writing.
    app->background_ = parse_background(app->spec_.window_background).value_or("");
    gchar* stored = nullptr;
    if (g_file_get_contents(app->background_file().c_str(), &stored, nullptr, nullptr)) {
        if (auto hex = parse_background(stored)) app->background_ = app->stored_background_ = *hex;
        g_free(stored);
    }
    return app;
}

std::string App::background_file() const { return data_dir_ + "/window-background"; }

// Invalid text is ignored. The colour in memory changes at once, while the file is written only
// when it differs from what was last stored; after a failed write the next call tries again.
void App::remember_background(const std::string& hex) {
    auto valid = parse_background(hex);
    if (!valid) return;
    background_ = *valid;
    if (*valid == stored_background_) return;
    // A failed write only costs the next start its first frame's colour.
    const std::string text = *valid + "\n";
    if (g_file_set_contents(background_file().c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr))
        stored_background_ = *valid;
}

App::~App() {
    // Order matters: workers are stopped while the App's members still exist, then the windows go,
    // and the web context they were built on is released last.
    shut_down();
    windows_.clear();
    if (context_) g_object_unref(context_);
}

// Only the first call does the work; later ones, such as the destructor's, return the remembered
// answer. False means that a worker outlasted the five seconds.
bool App::shut_down() {
    if (shut_down_) return workers_ended_;
    shut_down_ = true;
    gate_->close();
    workers_ended_ = workers_.stop(std::chrono::seconds(5));
    if (!workers_ended_) std::fprintf(stderr, "a command was still running at exit\n");
    return workers_ended_;
}

Status App::init_web_context() {
    if (g_mkdir_with_parents(data_dir_.c_str(), 0700) != 0 || g_mkdir_with_parents(cache_dir_.c_str(), 0700) != 0)
        return make_error("cannot create the folders " + data_dir_ + " and " + cache_dir_);

    // Local storage, IndexedDB and cookies persist in the data folder.
    const std::string web_data = data_dir_ + "/webview";
    const std::string web_cache = cache_dir_ + "/webview";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(manager);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 (web_data + "/cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // Drops our reference only; the context keeps the manager alive.
    g_object_unref(manager);

    if (rendering_.rendering != Rendering::EngineDefault)
        std::fprintf(stderr, "pages are drawn %s: %s\n",
                     rendering_.rendering == Rendering::Software ? "without accelerated compositing" : "with accelerated compositing",
                     rendering_.why.c_str());

    // The callback gets a bare pointer to this App, so the context must not serve requests after
    // the App is gone.
    webkit_web_context_register_uri_scheme(context_, spec_.scheme.c_str(), on_scheme_request, this, nullptr);
    // A secure context (Web Crypto, clipboard) whose fetches follow CORS.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, spec_.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, spec_.scheme.c_str());
    g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), this);
#if LYRVAN_AUTOMATION
    if (!spec_.automated_window.empty()) allow_automation(*this);
#endif
    return ok_status();
}

std::string App::download_dir() const {
    // Returns null when the desktop has no download folder configured, which leads to the fallback
    // below the home folder.
    const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (d && *d) return d;
    return std::string(g_get_home_dir()) + "/Downloads";
}

void App::open_configured_windows() {
    // Makes a repeated call harmless; otherwise the labels would already exist and creation would
    // fail.
    if (windows_opened_) return;
    windows_opened_ = true;
    for (const auto& w : spec_.windows) {
        auto r = create_window(w);
        if (!r) {
            std::fprintf(stderr, "Failed to setup app: %s\n", r.error().c_str());
            // The first window that cannot be made ends the program with code 101, and the
            // remaining ones are not tried.
            quit(101);
            return;
        }
    }
    // With no window there would be no closing event to end the loop.
    if (windows_.empty()) quit(0);
}

int App::run() {
    // Opening the windows is deferred to the running loop, so a quit during their creation has a
    // loop to leave.
    g_idle_add(
        [](gpointer p) -> gboolean {
            static_cast<App*>(p)->open_configured_windows();
            return G_SOURCE_REMOVE;
        },
        this);
    auto on_signal = [](gpointer p) -> gboolean {
        static_cast<App*>(p)->end_on_signal();
        // The source stays installed so that a second signal is caught as well; end_on_signal then
        // quits without waiting for the windows.
        return G_SOURCE_CONTINUE;
    };
    const guint term = g_unix_signal_add(SIGTERM, on_signal, this);
    const guint intr = g_unix_signal_add(SIGINT, on_signal, this);
    // A quit requested before run has no loop to stop, so the loop must not be entered at all.
    if (!quitting_) gtk_main();
    g_source_remove(term);
    g_source_remove(intr);
    return exit_code_;
}

void App::end_on_signal() {
    if (ending_) return quit(0);
    ending_ = true;
    // The same way out as the user's close: each window's page sends what it
    // has waiting, each window's destroy handler runs, and the last one ends
    // the loop.
    for (const auto& label : window_labels()) {
        if (Window* w = window(label)) w->close_on_signal();
    }
    if (windows_.empty()) quit(0);
}

// The first call fixes the exit code: after quit(101), the quit(0) from a closing window changes
// nothing.
void App::quit(int code) {
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
}

void App::post(std::function<void()> fn) { gate_->post(std::move(fn)); }

void App::spawn(WorkerGroup::Task fn) { workers_.spawn(std::move(fn)); }

Result<Window*> App::create_window(const WindowSpec& spec) {
    if (!valid_label(spec.label))
        return make_error("window labels may hold only letters, digits, `-`, `/`, `:` and `_`");
    if (windows_.count(spec.label)) return make_error("a window with the label `" + spec.label + "` already exists");
    // The window enters the map after its constructor has finished, so it cannot be found by label
    // while it is being built. The map owns it; the returned pointer is borrowed.
    auto w = std::make_unique<Window>(*this, spec);
    Window* raw = w.get();
    windows_.emplace(spec.label, std::move(w));
    return raw;
}

// Gives a borrowed pointer, or null for an unknown label; window_closed takes the window out of
// the map, so look it up again rather than keeping it.
Window* App::window(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<std::string> App::window_labels() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : windows_) out.push_back(k);
    return out;
}

void App::window_closed(const std::string& label) {
    // Listeners go first, so events emitted from now on are no longer addressed to this page.
    events_.forget_webview(label);
    auto it = windows_.find(label);
    if (it != windows_.end()) {
        // Freed once the destroy signal has returned.
        Window* w = it->second.release();
        windows_.erase(it);
        post([w] { delete w; });
    }
    // A print window the page opened keeps the program running, unless it is asked to end.
    if (windows_.empty() && (popups_ == 0 || ending_)) quit(0);
}

void App::popup_opened() { ++popups_; }

// When the last popup closes after the last window, this is what ends the program; window_closed
// had left it running.
void App::popup_closed() {
    if (--popups_ <= 0 && windows_.empty()) quit(0);
}

void App::record_user_pick(const std::string& canonical) {
    std::lock_guard lock(picks_mu_);
    picks_.insert(canonical);
}

// Compares exact strings, so the path must be in the same canonical form that was recorded.
bool App::user_picked(const std::string& canonical) const {
    std::lock_guard lock(picks_mu_);
    return picks_.count(canonical) > 0;
}

// Returns a copy made under the lock, so the caller can walk it while other picks are recorded.
std::set<std::string> App::user_picks() const {
    std::lock_guard lock(picks_mu_);
    return picks_;
}

// Listeners are looked up by webview label, which is also the window's label; one whose window is
// gone is skipped.
void App::emit(const std::string& event, const Json& payload) {
    for (const auto& l : events_.listeners_of(event)) {
        if (Window* w = window(l.webview)) w->eval(event_delivery_script(deliver_, l, payload));
    }
}

void App::emit_to(const std::string& webview, const std::string& event, const Json& payload) {
    for (const auto& l : events_.listeners_of(event)) {
        if (l.webview != webview) continue;
        if (Window* w = window(l.webview)) w->eval(event_delivery_script(deliver_, l, payload));
    }
}

void App::handle_call(CommandCall call) {
    std::string uri;
    // The address is read at the time of the call, so the router judges the page now shown; it
    // stays empty if the window no longer exists.
    if (Window* w = window(call.window_label)) uri = w->current_uri();
    CallSiteInfo site{call.name, call.window_label, call.webview_label, call.local, uri};
    CallRoute route = spec_.router ? spec_.router(site) : CallRoute{};
    if (!spec_.router) route.error = "Command " + call.name + " not allowed by ACL";
    // An exception from a handler or plug-in, such as a JSON type error, becomes a failed call
    // instead of unwinding into the main loop.
    try {
        switch (route.kind) {
            case CallRoute::Refused:
                call.fail(route.error);
                return;
            case CallRoute::ToApp:
                // A handler that returns false has not recognised the command, and the call is
                // answered here.
                if (!handler_ || !handler_(call)) call.fail(not_found_text(call.name));
                return;
            case CallRoute::ToPlugin: {
                call.scope = std::move(route.scope);
                Plugin* p = plugins_.find(route.plugin);
                // A registered plug-in hides a built-in namespace of the same name: if it declines
                // the command, handle_core is not asked.
                if (p && p->handle(route.command, call)) return;
                if (!p && handle_core(route.plugin, route.command, call)) return;
                call.fail(not_found_text(route.command));
                return;
            }
        }
    } catch (const std::exception& e) {
        call.fail(e.what());
    }
}

// Returns true once the call has been answered, whether with a result or an error, and false with
// no answer given, so that handle_call can report the command as not found. A new command must
// keep to this, or its call is answered twice or not at all.
bool App::handle_core(const std::string& ns, const std::string& cmd, CommandCall& call) {
    if (ns == "event") {
        Json event = json_arg(call, "event");
        if (!event.is_string()) {
            call.fail("invalid args `event` for command `" + cmd + "`: command " + cmd + " missing required key event");
            return true;
        }
        std::string name = event.get<std::string>();
        if (!valid_event_name(name)) {
            call.fail(invalid_event_name_text());
            return true;
        }
        if (cmd == "listen") {
            Json handler = json_arg(call, "handler");
            // Negative, fractional and non-numeric callback ids are refused.
            if (!handler.is_number_unsigned()) {
                call.fail("invalid args `handler` for command `listen`: expected a callback id");
                return true;
            }
            call.ok(events_.listen(name, call.webview_label, handler.get<std::uint64_t>()));
            return true;
        }
        if (cmd == "unlisten") {
            Json id = json_arg(call, "eventId");
            // A missing or malformed id is ignored and the call still succeeds.
            if (id.is_number_unsigned()) events_.unlisten(name, id.get<std::uint64_t>());
            call.ok();
            return true;
        }
        if (cmd == "emit") {
            emit(name, json_arg(call, "payload"));
            call.ok();
            return true;
        }
        if (cmd == "emit_to") {
            Json target = json_arg(call, "target");
            // The target may be a plain label or an object with a string "label"; anything else
            // leaves the label empty, and the event then goes to all its listeners.
            std::string label = target.is_string() ? target.get<std::string>()
                                : target.is_object() && target.value("label", Json()).is_string()
                                    ? target["label"].get<std::string>()
                                    : std::string();
            if (label.empty()) emit(name, json_arg(call, "payload"));
            else emit_to(label, name, json_arg(call, "payload"));
            call.ok();
            return true;
        }
        return false;
    }
    if (ns == "window") {
        Json l = json_arg(call, "label");
        // A call may name another window; without a label it acts on the one it came from.
        std::string label = l.is_string() ? l.get<std::string>() : call.window_label;
        Window* w = window(label);
        if (!w) {
            call.fail("window not found: " + label);
            return true;
        }
        GtkWindow* gw = GTK_WINDOW(w->widget());
        GdkWindow* gdk = gtk_widget_get_window(w->widget());
        // A window that is not yet realized has no GdkWindow; its state then reads as 0, neither
        // minimized nor fullscreen.
        const auto state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
        if (cmd == "set_focus") w->request_focus();
        else if (cmd == "close") w->close();
        else if (cmd == "minimize") w->minimize();
        else if (cmd == "toggle_maximize" || cmd == "internal_toggle_maximize") w->toggle_maximize();
        else if (cmd == "start_dragging") {
            // Moves follow the pointer only from a press event, which a page
            // call does not carry; nothing to do.
        } else if (cmd == "title") {
            call.ok(std::string(gtk_window_get_title(gw) ? gtk_window_get_title(gw) : ""));
            return true;
        } else if (cmd == "is_focused") {
            call.ok(static_cast<bool>(gtk_window_is_active(gw)));
            return true;
        } else if (cmd == "is_minimized") {
            call.ok((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
            return true;
        } else if (cmd == "is_maximized") {
            call.ok(static_cast<bool>(gtk_window_is_maximized(gw)));
            return true;
        } else if (cmd == "is_fullscreen") {
            call.ok((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
            return true;
        } else if (cmd == "is_visible") {
            call.ok(static_cast<bool>(gtk_widget_get_visible(w->widget())));
            return true;
        } else if (cmd == "scale_factor") {
            call.ok(static_cast<double>(gtk_widget_get_scale_factor(w->widget())));
            return true;
        } else if (cmd == "inner_size") {
            int width = 0, height = 0;
            gtk_window_get_size(gw, &width, &height);
            const int s = gtk_widget_get_scale_factor(w->widget());
            // GTK measures in logical pixels and the answer is in device pixels: 800 by 600 at
            // scale 2 is reported as 1600 by 1200.
            call.ok(Json{{"width", width * s}, {"height", height * s}});
            return true;
        } else {
            return false;
        }
        // Reached by the commands that act and return no value; the queries above have answered
        // and returned already.
        call.ok();
        return true;
    }
    if (ns == "webview") {
        if (cmd == "create_webview_window") {
            Json options = json_arg(call, "options");
            // Options may also be given directly as the payload rather than under an "options"
            // key.
            if (options.is_null() && std::holds_alternative<Json>(call.payload)) options = std::get<Json>(call.payload);
            if (!spec_.window_from_json) return false;
            auto ws = spec_.window_from_json(options);
            if (!ws) {
                call.fail(ws.error());
                return true;
            }
            // A page-made window shows the program's own page and nothing
            // else: no web address, no file, no loopback service.
            if (ws->external_url || origin_of(own_page_uri(origin(), ws->url)) != origin()) {
                call.fail(foreign_window_text(ws->url));
                return true;
            }
            auto r = create_window(*ws);
            if (!r) call.fail(r.error());
            else call.ok();
            return true;
        }
        if (cmd == "get_all_webviews") {
            Json all = Json::array();
            // Each window is listed as having one webview, under the window's own label.
            for (const auto& label : window_labels()) all.push_back(Json{{"windowLabel", label}, {"label", label}});
            call.ok(all);
            return true;
        }
        return false;
    }
    if (ns == "app") {
        if (cmd == "version") call.ok(spec_.version);
        else if (cmd == "name") call.ok(spec_.name);
        else if (cmd == "identifier") call.ok(spec_.identifier);
        else if (cmd == "supports_multiple_windows") call.ok(true);
        else return false;
        return true;
    }
    return false;
}

}  // namespace lyrvan::fw
