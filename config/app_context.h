// The application context: everything the shell builds the application from,
// made once at start-up by build_context on the context thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_config.h"
#include "asset_store.h"
#include "checked.h"
#include "csp.h"
#include "permissions.h"
#include "window_icon.h"

namespace lyrvan::config {

struct AppContext {
    AppConfig config;
    PackageInfo package;
    const IconImage* default_window_icon = &DEFAULT_WINDOW_ICON;  // refers to fixed data
    // The program has no separate application icon and no tray icon.
    PermissionAuthority authority;
    std::shared_ptr<const AssetStore> assets;  // read from any thread
};

// The fixed texts whose parsing can fail; build_context uses the program's own.
struct ContextTexts {
    std::string_view version;         // "2.20.3"
    std::string_view dev_url;         // "http://localhost:5175/"
    std::string_view window_pattern;  // "main", compiled for every grant
};
const ContextTexts& fixed_context_texts();

// Builds the context, running the checks in their fixed order: the
// development server address (a web address), the version text (a semantic
// version), then the window pattern of every grant (a glob).
Checked<AppContext> try_build_context(AssetStore store, const ContextTexts& texts);

// The line run_app writes to standard error when the context cannot be built,
// before it ends the process with exit status 101.
inline constexpr std::string_view kContextFailedMessage = "the generated application context failed during creation";
inline constexpr int kStartupFailureExit = 101;

// build_context: with the program's fixed texts. It has no other failure than
// a failed check, which none of the fixed texts can cause in a normal build;
// the library `lyrvan_config_badversion` is built with a malformed version
// text so that start-up failure can be tested.
//
// On failure it returns no context and writes nothing; the caller (run_app on
// the context thread) learns it from the empty optional, reads the check's
// message from `error` and writes one line
//     kContextFailedMessage + ": " + error
// to standard error, then ends the process with kStartupFailureExit.
std::optional<AppContext> build_context(AssetStore store, std::string* error = nullptr);

}  // namespace lyrvan::config
