/*
 * Keeps the plug-ins in registration order, one for each name, and owns them.
 */
#include "plugin.h"

#include <algorithm>

namespace lyrvan::fw {

void PluginList::add(std::unique_ptr<Plugin> plugin) {
    // Read before the move empties plugin. The old entry is erased before the new one is added,
    // and a pointer that find gave for it is then invalid.
    const std::string name = plugin->name();
    std::erase_if(items_, [&](const auto& p) { return p->name() == name; });
    items_.push_back(std::move(plugin));
}

Plugin* PluginList::find(std::string_view name) const {
    for (const auto& p : items_)
        if (p->name() == name) return p.get();
    return nullptr;
}

std::vector<std::string> PluginList::names() const {
    std::vector<std::string> out;
    for (const auto& p : items_) out.push_back(p->name());
    return out;
}

}  // namespace lyrvan::fw
