// The application: its windows with their web views, the asset scheme, the
// command bridge and the plug-ins, on GTK 3 and WebKitGTK. Everything here
// runs on the main thread unless a function says otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "call_route.h"
#include "command.h"
#include "events.h"
#include "fs_scope.h"
#include "main_thread.h"
#include "plugin.h"
#include "render_policy.h"
#include "result.h"
#include "workers.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkDialog GtkDialog;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace lyrvan::fw {

// One file answered by the asset scheme.
struct ServedAsset {
    std::vector<std::uint8_t> bytes;
    std::string content_type;
    std::optional<std::string> csp;  // Content-Security-Policy header value
};
// Looks a store key ("/index.html") up; none when there is no such file.
// Called on worker threads.
using AssetSource = std::function<std::optional<ServedAsset>(const std::string& key)>;

struct WindowSpec {
    std::string label = "main";
    std::string url = "index.html";  // a path of the embedded page, or an http(s) address
    bool external_url = false;
    std::string title;
    double width = 800, height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<double> x, y;
    bool center = false, resizable = true, decorations = true, visible = true, focus = true;
    bool maximized = false, fullscreen = false, always_on_top = false, skip_taskbar = false;
};

struct AppSpec {
    std::string identifier;  // names the data, cache and runtime folders
    std::string name, version;
    std::string scheme = "lyrvan-app";
    std::string host = "localhost";
    std::vector<WindowSpec> windows;  // made when the event loop is ready
    std::vector<std::uint8_t> icon_rgba;
    int icon_width = 0, icon_height = 0;
    std::map<std::string, Json> plugin_settings;
    AssetSource assets;
    CallRouter router;
    // Reads the window description of "plugin:webview|create_webview_window".
    std::function<Result<WindowSpec>(const Json&)> window_from_json;
    std::vector<std::string> argv;  // this start's arguments, program path first
    bool console_to_stdout = false;  // page console messages on standard output (self-tests)
    std::string extra_page_script;   // added after the bridge script (self-tests)
    bool mock_capture_devices = false;  // a fake microphone and camera (self-tests)
    // Which http(s) addresses the page's frames may show (its policy's
    // frame-src); a navigation to any other address of another origin can
    // only be the main frame's and is refused before a request is sent.
    std::function<bool(std::string_view url)> frame_may_show;
    std::function<void(const std::string& label)> on_page_loaded;  // a window's page finished loading (benchmarks)
    // A shown page that leaves the native ping unanswered this long is
    // taken for hung: its web process is ended and the page reloaded.
    std::chrono::milliseconds page_answer_timeout{20000};
    // "#rrggbb" the windows paint until their page reports a background of its
    // own (kept across starts); empty leaves the toolkit's.
    std::string window_background;
    // The window whose web view a WebDriver session drives; empty: no
    // automation (always so in builds without LYRVAN_AUTOMATION).
    std::string automated_window;
};

// Test seam: sees every native dialog right after it is shown (file choosers
// and the page's alert/confirm/prompt) and may answer it like a user would.
using DialogDriver = std::function<void(GtkDialog*)>;

class Window;
class ResponderImpl;

class AppBuilder {
public:
    AppBuilder& plugin(std::unique_ptr<Plugin> p) {
        plugins_.add(std::move(p));
        return *this;
    }
    AppBuilder& command_handler(CommandHandler h) {
        handler_ = std::move(h);
        return *this;
    }
    PluginList& plugins() { return plugins_; }

private:
    friend class App;
    PluginList plugins_;
    CommandHandler handler_;
};

class App {
public:
    // Creates the event loop (fails without a display), then sets the
    // plug-ins up in order; the first failing plug-in stops the build.
    static Result<std::unique_ptr<App>> build(AppBuilder builder, AppSpec spec);
    ~App();

    // Ends what may outlive the event loop: nothing is posted to the main
    // thread any more, and workers are asked to stop and waited for (a few
    // seconds at most). False when a worker was still running then; the
    // process must then end without running static destructors.
    bool shut_down();

    // Runs the event loop; the configured windows are made once it is ready.
    // Returns the process exit code: 0 when the last window closed.
    int run();
    // Makes the configured windows, once; run() does so when the loop is
    // ready, anything that needs them sooner may call it first.
    void open_configured_windows();
    void quit(int code);
    // SIGTERM and SIGINT: every window closes as if the user closed it, with
    // its page given up to five seconds to send what it has waiting and the
    // user never asked; then the program ends with exit code 0 (a second
    // signal ends it at once).
    void end_on_signal();

    const AppSpec& spec() const { return spec_; }
    std::string origin() const { return spec_.scheme + "://" + spec_.host; }
    bool on_main_thread() const { return gate_->on_main_thread(); }

    // Runs FN on the main thread, later; dropped once the application shuts
    // down. Any thread.
    void post(std::function<void()> fn);
    // What outlives the application safely: post through this.
    const GatePtr& gate() const { return gate_; }
    // Runs FN on a worker thread of its own; it must not touch GTK nor this
    // App, and should end soon once its token asks it to stop (at shutdown).
    void spawn(WorkerGroup::Task fn);

    Result<Window*> create_window(const WindowSpec& spec);
    Window* window(std::string_view label) const;
    std::vector<std::string> window_labels() const;

    // Emits an event to every listener of every web view.
    void emit(const std::string& event, const Json& payload);
    void emit_to(const std::string& webview, const std::string& event, const Json& payload);
    EventRegistry& events() { return events_; }

    PluginList& plugins() { return plugins_; }
    template <class T>
    T* plugin(std::string_view name) const {
        return dynamic_cast<T*>(plugins_.find(name));
    }

    // The file-system plug-in's run-time scope and the paths the user picked
    // in a file dialog during this run (canonical).
    FsScope& fs_scope() { return fs_scope_; }
    void record_user_pick(const std::string& canonical);
    bool user_picked(const std::string& canonical) const;
    std::set<std::string> user_picks() const;

    // Per-user folders named by the identifier (created on first use).
    const std::string& data_dir() const { return data_dir_; }

    // What a new window paints before its page: the background the page last
    // reported (kept in the data folder), else the spec's.
    const std::string& window_background() const { return background_; }
    void remember_background(const std::string& hex);
    const std::string& cache_dir() const { return cache_dir_; }
    std::string download_dir() const;

    static void set_dialog_driver(DialogDriver d);
    static void drive_dialog(GtkDialog* dialog);

    // Internal: the bridge delivers every call here.
    void handle_call(CommandCall call);
    WebKitWebContext* web_context() const { return context_; }
    // How the web views draw, chosen once from what the machine offers.
    Rendering rendering() const { return rendering_.rendering; }
    void window_closed(const std::string& label);
    void popup_opened();
    void popup_closed();
    const std::string& deliver_name() const { return deliver_; }
    const std::string& flush_name() const { return flush_; }
    const std::string& bridge_key() const { return key_; }

private:
    App() = default;
    Status init_web_context();
    std::string background_file() const;
    bool handle_core(const std::string& ns, const std::string& cmd, CommandCall& call);

    AppSpec spec_;
    PluginList plugins_;
    CommandHandler handler_;
    GatePtr gate_;
    WebKitWebContext* context_ = nullptr;
    RenderingChoice rendering_{Rendering::EngineDefault, ""};
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    int popups_ = 0;
    int exit_code_ = 0;
    bool quitting_ = false;
    bool ending_ = false;  // asked to end by a signal
    bool windows_opened_ = false;
    EventRegistry events_;
    FsScope fs_scope_;
    mutable std::mutex picks_mu_;
    std::set<std::string> picks_;
    std::string data_dir_, cache_dir_;
    std::string background_;         // what new windows paint first
    std::string stored_background_;  // what the data folder holds
    std::string key_, deliver_, flush_;
    // Last: destroyed first, so no worker runs while the rest goes.
    WorkerGroup workers_;
    bool shut_down_ = false;
    bool workers_ended_ = true;
};

}  // namespace lyrvan::fw
