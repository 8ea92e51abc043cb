// WebDriver automation of test builds (LYRVAN_AUTOMATION): a start with
// "--automation" lets WebKitWebDriver drive the main window's web view. A
// build without the option has none of this: the flag is an argument like
// any other and nothing listens for a session.
#pragma once

#include <string>
#include <vector>

namespace lyrvan::fw {

class App;

// Removes every FLAG from ARGV (the program path stays first); true when
// there was one.
bool take_flag(std::vector<std::string>& argv, const std::string& flag);

// Removes every "--automation" from ARGV; true when there was one.
bool take_automation_flag(std::vector<std::string>& argv);

// Allows automation on the app's web context and answers each session's
// request for a browsing context with the view of the window the spec names
// (`AppSpec::automated_window`), once per session.
void allow_automation(App& app);

}  // namespace lyrvan::fw
