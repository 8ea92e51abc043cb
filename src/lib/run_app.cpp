#include "run_app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "config/app_context.h"
#include "framework/plugins.h"
#if LYRVAN_AUTOMATION
#include "framework/automation.h"
#endif
#include "lib/app_build.h"
#include "lib/context_thread.h"
#include "lib/dispatch.h"
#include "lib/second_instance.h"

namespace lyrvan {

namespace {
[[noreturn]] void fail_start(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::exit(config::kStartupFailureExit);
}
}  // namespace

void run_app(int argc, char** argv, RunOptions options) {
    fw::AppBuilder builder;
    builder.plugin(fw::single_instance_plugin(on_second_instance))
        .plugin(fw::shell_plugin())
        .plugin(fw::dialog_plugin())
        .plugin(fw::fs_plugin())
        .plugin(fw::os_plugin())
        .plugin(fw::store_plugin())
        .plugin(fw::deep_link_plugin())
        .plugin(fw::updater_plugin());
    builder.command_handler(dispatch_command);
    if (options.credential_store) use_credential_store(options.credential_store);
    if (options.dialog_driver) fw::App::set_dialog_driver(options.dialog_driver);

    // The context is built on a thread of its own; the store moves in, the
    // context moves back.
    std::optional<config::AppContext> context;
    std::string context_error;
    bool context_failed = false;
    auto started = run_on_thread_with_stack(kContextStackSize, kContextThreadName, [&] {
        try {
            context = config::build_context(config::embedded_asset_store(), &context_error);
        } catch (const std::exception& e) {
            context_error = e.what();
        }
        context_failed = !context;
    });
    if (!started) fail_start(thread_refused_text(started.error()));
    if (context_failed) fail_start(std::string(config::kContextFailedMessage) + ": " + context_error);

    BuildOptions build{{argv, argv + argc}, options.console_to_stdout, std::move(options.extra_page_script),
                       std::move(options.on_page_loaded), options.page_answer_timeout, options.mock_capture_devices, {}};
#if LYRVAN_AUTOMATION
    // WebKitWebDriver starts a test build with --automation; the flag is no
    // argument of the program's own (no deep link, nothing handed over).
    if (fw::take_automation_flag(build.argv)) {
        build.automated_window = MAIN_WINDOW_LABEL;
        // Test machines have no sound card: a driven start may ask for
        // WebKit's mock microphone, camera and screen instead.
        if (fw::take_flag(build.argv, "--mock-capture-devices")) build.mock_capture_devices = true;
    }
#endif
    auto app = build_app(std::move(builder), std::move(*context), std::move(build));
    if (!app) fail_start("error while running Lyrvan Desktop: " + app.error());

    if (options.on_started) options.on_started(*app.value());
    const int code = app.value()->run();
    // Workers that answer after the loop has ended must find nothing freed:
    // they are stopped and waited for before the application goes.
    const bool workers_ended = app.value()->shut_down();
    app.value().reset();
    std::fflush(nullptr);
    // A worker still running would meet the static destructors.
    if (!workers_ended) std::_Exit(code);
    std::exit(code);
}

}  // namespace lyrvan
