// Keeps a window's page alive: when its web process ends (a crash, the
// memory limit, or the program ending a page that stopped answering) the
// page is reloaded once and told so; a crash loop stops the reloads and asks
// the user whether to quit. A shown page is pinged to notice a hang.
#pragma once

#include <string>

#include "page_health.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitUserScript WebKitUserScript;
typedef struct _GCancellable GCancellable;

namespace lyrvan::fw {

class App;

// The page reads this flag at start: its last page ended unexpectedly.
inline constexpr const char* kRecoveredFlag = "__LYRVAN_RECOVERED__";

class PageWatch {
public:
    PageWatch(App& app, std::string label, GtkWidget* window, WebKitWebView* view, WebKitUserContentManager* ucm);
    ~PageWatch();
    PageWatch(const PageWatch&) = delete;
    PageWatch& operator=(const PageWatch&) = delete;

    // A page dialog (alert, confirm, prompt) holds the page's thread until
    // the user answers; no ping is due meanwhile.
    void dialog_opened() { ++dialogs_; }
    void dialog_closed();

private:
    friend struct PageWatchSignals;
    void terminated(const char* reason);
    void reload();
    void give_up();
    void tick();

    App& app_;
    std::string label_;
    GtkWidget* window_;
    WebKitWebView* view_;
    WebKitUserContentManager* ucm_;
    TerminationHistory history_;
    PingClock ping_;
    GCancellable* cancel_ = nullptr;
    WebKitUserScript* notice_ = nullptr;  // set while a recovered page loads
    GtkWidget* dialog_ = nullptr;
    unsigned timer_ = 0, reload_source_ = 0;
    int dialogs_ = 0;
    bool dead_ = false;
};

}  // namespace lyrvan::fw
