// The eight plug-ins of the program, in their registration order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "deep_link.h"
#include "plugin.h"

namespace lyrvan::fw {

using SecondInstanceCallback =
    std::function<void(App& app, const std::vector<std::string>& argv, const std::string& cwd)>;

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback on_second_instance);
std::unique_ptr<Plugin> shell_plugin();
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> fs_plugin();
std::unique_ptr<Plugin> os_plugin();
std::unique_ptr<Plugin> store_plugin();
std::unique_ptr<Plugin> deep_link_plugin();
std::unique_ptr<Plugin> updater_plugin();

// The deep-link plug-in as the program uses it.
class DeepLinkPlugin : public Plugin {
public:
    std::string name() const override { return "deep-link"; }
    Status setup(App& app) override;
    bool handle(std::string_view command, CommandCall& call) override;
    // Makes a single URL argument of a configured scheme the current deep
    // link and raises "deep-link://new-url" with it.
    void handle_args(const std::vector<std::string>& argv);

private:
    App* app_ = nullptr;
    std::unique_ptr<DeepLinks> links_;
};

// Resolves "$APPDATA/**" style scope values of a grant to patterns on the
// canonical folders of the app (escaped); values naming other folders match
// nothing.
std::vector<std::string> resolve_scope_patterns(const App& app, const std::vector<Json>& values);

}  // namespace lyrvan::fw
