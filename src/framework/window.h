// One window with its web view: the command bridge of its page, and the
// policies that keep the page where it belongs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app.h"
#include "close_flow.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GtkCssProvider GtkCssProvider;
typedef struct _GCancellable GCancellable;

namespace lyrvan::fw {

class PageWatch;

class Window {
public:
    Window(App& app, WindowSpec spec);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& label() const { return spec_.label; }
    const WindowSpec& spec() const { return spec_; }
    GtkWidget* widget() const { return window_; }
    WebKitWebView* web_view() const { return view_; }

    // Runs a script in the page's main frame.
    void eval(const std::string& script);
    // Asks for the input focus: only a visible window that is not minimised
    // and not already active comes to the front; nothing is restored.
    void request_focus();
    // Closes the window as the user does: its page first sends what it has
    // waiting (see CloseFlow).
    void close();
    // The same for a program asked to end: the user is not asked.
    void close_on_signal();
    // Destroys the window at once, without asking its page.
    void destroy();
    void minimize();
    void toggle_maximize();

    std::string current_uri() const;
    // The page shown is the program's own (its origin is the asset scheme's).
    bool shows_own_page() const;

private:
    friend struct WindowSignals;
    // The window's and the web view's colour behind the page ("#rrggbb").
    void paint_background(const std::string& hex);
    void request_close(CloseFlow::By by);
    void run(CloseFlow::Act act);
    void ask_page(std::uint64_t request, CloseClock::time_point deadline);
    void flush_answered(std::uint64_t request, const std::string& answer);
    void close_deadline();
    void ask_user();
    // Stops waiting for the page: its answer, if it comes, finds nobody.
    void stop_asking();
    void drop_question();

    App& app_;
    WindowSpec spec_;
    std::string page_origin_;  // the origin the main frame must keep
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* ucm_ = nullptr;
    std::unique_ptr<PageWatch> watch_;
    GtkCssProvider* background_css_ = nullptr;
    CloseFlow close_flow_;
    GCancellable* flush_cancel_ = nullptr;  // the ask out to the page
    unsigned close_timer_ = 0;
    GtkWidget* close_question_ = nullptr;
};

}  // namespace lyrvan::fw
