/*
 * Hands a second start's arguments to the deep-link plug-in and to event listeners, then requests
 * focus; a missing plug-in or main window is simply skipped.
 */
#include "second_instance.h"

#include "framework/plugins.h"
#include "framework/window.h"

namespace lyrvan {

void on_second_instance(fw::App& app, const std::vector<std::string>& argv, const std::string& /*cwd*/) {
    if (auto* links = app.plugin<fw::DeepLinkPlugin>("deep-link")) links->handle_args(argv);
    fw::Json list = fw::Json::array();
    for (const auto& a : argv) list.push_back(a);
    app.emit("deep-link-args", list);
    if (fw::Window* main = app.window(MAIN_WINDOW_LABEL)) main->request_focus();
}

}  // namespace lyrvan
