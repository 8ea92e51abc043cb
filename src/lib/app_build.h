// Builds the application from the context: what the framework layer needs of
// the configuration, the permission tables and the embedded store.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "framework/app.h"

namespace lyrvan {

fw::WindowSpec window_spec(const config::WindowConfig& w);

// The bridge's route for one call, from the context's permission decision.
fw::CallRoute route_from_decision(const config::AclDecision& d);

struct BuildOptions {
    std::vector<std::string> argv;
    bool console_to_stdout = false;
    std::string extra_page_script;
    std::function<void(const std::string& label)> on_page_loaded;
    std::optional<std::chrono::milliseconds> page_answer_timeout;
    bool mock_capture_devices = false;
    std::string automated_window;  // started with --automation (test builds)
};

Result<std::unique_ptr<fw::App>> build_app(fw::AppBuilder builder, config::AppContext context, BuildOptions options);

}  // namespace lyrvan
