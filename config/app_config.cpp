/*
 * Looks up configuration entries by name and builds the update address. Lookups return pointers
 * into the AppConfig itself, or nullptr when nothing matches.
 */
#include "app_config.h"

namespace lyrvan::config {

const nlohmann::ordered_json* AppConfig::plugin_settings(std::string_view plugin) const {
    auto it = plugins.find(plugin);
    return it == plugins.end() ? nullptr : &it->second;
}

const WindowConfig* AppConfig::window(std::string_view label) const {
    // With duplicate labels, the first window wins.
    for (const WindowConfig& w : app.windows)
        if (w.label == label) return &w;
    return nullptr;
}

std::string update_endpoint(std::string_view service_domain) {
    return "https://" + std::string(service_domain) + "/labs/desktop/latest.json";
}

}  // namespace lyrvan::config
