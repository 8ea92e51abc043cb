// One window with its web view: the command bridge of its page, and the
// policies that keep the page where it belongs.
#pragma once

#include <memory>
#include <string>

#include "app.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GtkCssProvider GtkCssProvider;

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
    void close();
    // Destroys the window at once, as a close the page cannot delay (the program is asked to end).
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

    App& app_;
    WindowSpec spec_;
    std::string page_origin_;  // the origin the main frame must keep
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* ucm_ = nullptr;
    std::unique_ptr<PageWatch> watch_;
    GtkCssProvider* background_css_ = nullptr;
    bool closing_ = false;
};

}  // namespace lyrvan::fw
