// Application events: which page callbacks listen to which event names, and
// the script that hands one event to a page.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"

namespace lyrvan::fw {

// Event names: letters, digits, "-", "/", ":" and "_", not empty.
bool valid_event_name(std::string_view name);
std::string invalid_event_name_text();

struct EventListener {
    std::uint64_t id = 0;
    std::string event;
    std::string webview;   // label of the web view whose page listens
    std::uint64_t handler = 0;  // the page's callback id
};

class EventRegistry {
public:
    std::uint64_t listen(std::string event, std::string webview, std::uint64_t handler);
    void unlisten(std::string_view event, std::uint64_t id);
    void forget_webview(std::string_view webview);
    // Listeners of EVENT, in the order they were added.
    std::vector<EventListener> listeners_of(std::string_view event) const;

private:
    mutable std::mutex mu_;
    std::uint64_t next_ = 1;
    std::vector<EventListener> listeners_;
};

// Script that delivers {event, id, payload} to a page callback through the
// bridge's delivery function DELIVER (a global installed by the bridge script).
std::string event_delivery_script(std::string_view deliver, const EventListener& l, const Json& payload);

}  // namespace lyrvan::fw
