// Opening an address with the user's default application.
#pragma once

#include <functional>
#include <string>

#include "result.h"

namespace lyrvan::fw {

// Only http(s), mailto and tel addresses; started as "xdg-open" with
// external_address_text(ADDRESS) from an argument vector, never through a shell. Does
// not wait for the program.
Status open_with_default_app(const std::string& address);

std::string refused_address_text(const std::string& address);

// The same, for a caller that must know whether it worked: `done` gets an
// error when the launcher is missing or ends with a failure status, success
// when it ends with 0 or is still running after `grace_ms` (it waits for a
// browser it started). `done` runs once, on the main loop.
void open_with_default_app_reporting(const std::string& address, std::function<void(Status)> done,
                                     unsigned grace_ms = 3000);

// The error of a launcher that ended with `exit_status` (as xdg-open reports).
std::string launcher_failed_text(int exit_status);
// The error of a launcher that could not be started at all.
std::string launcher_missing_text(const std::string& why);

}  // namespace lyrvan::fw
