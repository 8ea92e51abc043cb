// The application: its windows with their web views, the asset scheme, the
// command bridge and the plug-ins, on GTK 3 and WebKitGTK. Everything here
// runs on the main thread unless a function says otherwise.
#pragma once

#include <atomic>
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
#include "plugin.h"
#include "result.h"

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
    std::function<void(const std::string& label)> on_page_loaded;  // a window's page finished loading (benchmarks)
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

    // Runs the event loop; the configured windows are made once it is ready.
    // Returns the process exit code: 0 when the last window closed.
    int run();
    // Makes the configured windows, once; run() does so when the loop is
    // ready, anything that needs them sooner may call it first.
    void open_configured_windows();
    void quit(int code);

    const AppSpec& spec() const { return spec_; }
    std::string origin() const { return spec_.scheme + "://" + spec_.host; }
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

    // Runs FN on the main thread (at once when already there). Any thread.
    void post(std::function<void()> fn);
    // Runs FN on a worker thread of its own; it must not touch GTK.
    void spawn(std::function<void()> fn);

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

    // Per-user folders named by the identifier (created on first use).
    const std::string& data_dir() const { return data_dir_; }
    const std::string& cache_dir() const { return cache_dir_; }
    std::string download_dir() const;

    static void set_dialog_driver(DialogDriver d);
    static void drive_dialog(GtkDialog* dialog);

    // Internal: the bridge delivers every call here.
    void handle_call(CommandCall call);
    WebKitWebContext* web_context() const { return context_; }
    void window_closed(const std::string& label);
    void popup_opened();
    void popup_closed();
    const std::string& deliver_name() const { return deliver_; }
    const std::string& bridge_key() const { return key_; }

private:
    App() = default;
    Status init_web_context();
    bool handle_core(const std::string& ns, const std::string& cmd, CommandCall& call);

    AppSpec spec_;
    PluginList plugins_;
    CommandHandler handler_;
    std::thread::id main_thread_;
    WebKitWebContext* context_ = nullptr;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    int popups_ = 0;
    int exit_code_ = 0;
    bool quitting_ = false;
    bool windows_opened_ = false;
    EventRegistry events_;
    FsScope fs_scope_;
    mutable std::mutex picks_mu_;
    std::set<std::string> picks_;
    std::string data_dir_, cache_dir_;
    std::string key_, deliver_;
};

}  // namespace lyrvan::fw
