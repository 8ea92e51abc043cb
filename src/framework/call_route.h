// Where a bridge call goes: to a plug-in, to the application's own handler,
// or back to the page refused. The application supplies the router (its
// permission tables decide); the bridge only follows the route.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "command.h"

namespace lyrvan::fw {

struct CallSiteInfo {
    std::string_view command;  // as called
    std::string_view window;   // label of the calling window
    std::string_view webview;  // label of the calling web view
    bool local = false;        // the page has the program's own origin
    std::string_view url;      // address of the calling page
};

struct CallRoute {
    enum Kind { ToPlugin, ToApp, Refused } kind = Refused;
    std::string plugin;   // namespace, for ToPlugin
    std::string command;  // command within the namespace, for ToPlugin
    std::string error;    // the answer, for Refused
    CallScope scope;      // scope values of the grants that admitted the call
};

using CallRouter = std::function<CallRoute(const CallSiteInfo&)>;

// "Command X not found"
std::string not_found_text(std::string_view name);

}  // namespace lyrvan::fw
