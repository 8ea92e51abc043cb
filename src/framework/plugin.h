// Plug-ins: named units that set themselves up when the application is built
// and answer the page commands of their namespace ("plugin:NAME|command").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"

namespace lyrvan::fw {

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
    // Runs once while the application is built, in registration order; an
    // error stops the build there.
    virtual Status setup(App&) { return ok_status(); }
    // Answers COMMAND of this namespace; false when the plug-in has no such
    // command (the bridge answers "Command <command> not found").
    virtual bool handle(std::string_view /*command*/, CommandCall&) { return false; }
    // Script added to every page before its own scripts run.
    virtual std::string page_script() const { return {}; }
};

// Ordered plug-in list; registering a name again replaces the earlier plug-in
// and moves the name to the end.
class PluginList {
public:
    void add(std::unique_ptr<Plugin> plugin);
    Plugin* find(std::string_view name) const;
    const std::vector<std::unique_ptr<Plugin>>& items() const { return items_; }
    std::vector<std::string> names() const;

private:
    std::vector<std::unique_ptr<Plugin>> items_;
};

}  // namespace lyrvan::fw
