// What the running copy does with a second start's arguments.
#pragma once

#include <string>
#include <vector>

#include "framework/app.h"

namespace lyrvan {

inline constexpr const char* MAIN_WINDOW_LABEL = "main";

// Runs on the main thread: the deep-link plug-in takes a single "lyrvan" URL
// (current deep link, "deep-link://new-url"), then "deep-link-args" carries
// the whole list, then the main window is asked for the focus. The
// arguments are never logged: they carry the sign-in code.
void on_second_instance(fw::App& app, const std::vector<std::string>& argv, const std::string& cwd);

}  // namespace lyrvan
