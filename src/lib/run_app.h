// The program's start: plug-ins, the command handler, the application
// context on its own thread, then the event loop.
#pragma once

#include <chrono>
#include <optional>

#include "framework/app.h"

namespace lyrvan {

class CredentialStore;

// Extras of test and benchmark builds; the program uses none.
struct RunOptions {
    bool console_to_stdout = false;
    fw::DialogDriver dialog_driver;
    CredentialStore* credential_store = nullptr;
    std::string extra_page_script;
    std::function<void(const std::string& label)> on_page_loaded;
    std::function<void(fw::App&)> on_started;  // the application is built; its event loop is about to run
    std::optional<std::chrono::milliseconds> page_answer_timeout;
    bool mock_capture_devices = false;  // a fake microphone and camera
};

// Does not return: ends the process with the event loop's exit code (0 when
// the last window closed), or 101 after a start-up failure.
[[noreturn]] void run_app(int argc, char** argv, RunOptions options = {});

}  // namespace lyrvan
