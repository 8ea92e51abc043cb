/*
 * Keeps the list of page callbacks waiting for events and writes the script that calls one of
 * them. A sender looks up the listeners of an event, then builds one script for each. The list and
 * the id counter share one mutex.
 */
#include "events.h"

#include <algorithm>
#include <cctype>

namespace lyrvan::fw {

bool valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

std::string invalid_event_name_text() {
    return "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
}

std::uint64_t EventRegistry::listen(std::string event, std::string webview, std::uint64_t handler) {
    std::lock_guard lock(mu_);
    // Ids start at 1 and are not reused when a listener is removed.
    std::uint64_t id = next_++;
    listeners_.push_back(EventListener{id, std::move(event), std::move(webview), handler});
    return id;
}

void EventRegistry::unlisten(std::string_view event, std::uint64_t id) {
    std::lock_guard lock(mu_);
    // Both must match: an id given with another event's name removes nothing.
    std::erase_if(listeners_, [&](const EventListener& l) { return l.id == id && l.event == event; });
}

void EventRegistry::forget_webview(std::string_view webview) {
    std::lock_guard lock(mu_);
    std::erase_if(listeners_, [&](const EventListener& l) { return l.webview == webview; });
}

// Returns copies, so the caller can go through them without the lock while listeners come and go.
std::vector<EventListener> EventRegistry::listeners_of(std::string_view event) const {
    std::lock_guard lock(mu_);
    std::vector<EventListener> out;
    for (const auto& l : listeners_)
        if (l.event == event) out.push_back(l);
    return out;
}

std::string event_delivery_script(std::string_view deliver, const EventListener& l, const Json& payload) {
    Json ev = Json::object();
    ev["event"] = l.event;
    ev["id"] = l.id;
    ev["payload"] = payload;
    // dump() escapes U+2028/2029-free JSON text; the result is a valid script
    // expression.
    std::string s = "window[";
    s += Json(std::string(deliver)).dump();
    s += "]&&window[";
    s += Json(std::string(deliver)).dump();
    // With the global "d", handler 7 and listener 3 the script reads
    // window["d"]&&window["d"](7,{"event":"saved","id":3,"payload":null}); and does nothing where
    // that global is absent. Ill-formed UTF-8 in the event is replaced, where the default dump()
    // would throw.
    s += "](" + std::to_string(l.handler) + "," + ev.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
    return s;
}

}  // namespace lyrvan::fw
