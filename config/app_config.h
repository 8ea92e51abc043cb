// The application's whole configuration, fixed when the program is built.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "semver.h"
#include "web_address.h"
#include "window_config.h"

namespace lyrvan::config {

inline constexpr std::string_view kProductName = "Lyrvan Pallix";
inline constexpr std::string_view kIdentifier = "io.lyrvan.desktop";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kDeepLinkScheme = "lyrvan";

struct SecurityConfig {
    std::string csp;  // the policy text; hashes and nonces are added when a page is served
};

struct AppSection {
    std::vector<WindowConfig> windows;
    SecurityConfig security;
};

struct BuildConfig {
    WebAddress dev_url;                   // the development server, http://localhost:5175/
    std::string frontend_dist = "../dist";  // the built front-end, relative to the configuration
};

struct BundleConfig {
    std::vector<std::string> icons;  // packaging inputs only
};

// Settings of the plug-ins, by plug-in name ("deep-link", "updater").
using PluginSettings = std::map<std::string, nlohmann::ordered_json, std::less<>>;

struct AppConfig {
    std::string product_name;
    std::string version;  // "2.20.3"
    std::string identifier;
    AppSection app;
    BuildConfig build;
    BundleConfig bundle;
    PluginSettings plugins;

    // The settings stored under a plug-in's name, or nullptr.
    const nlohmann::ordered_json* plugin_settings(std::string_view plugin) const;
    const WindowConfig* window(std::string_view label) const;
};

struct PackageInfo {
    std::string name;  // the product name
    SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;  // "lyrvan-desktop", also the executable's name
};

// Values that come from the build settings (CMake options).
struct BuildSettings {
    std::string_view service_domain;  // "lyrvan.io"
    std::string_view webapp_host;     // "app.lyrvan.io"
    bool loopback = false;            // admit http://127.0.0.1:* in the policy
    std::string_view update_pubkey;   // base64 text of the update-verification key file
};
const BuildSettings& build_settings();

// "https://" + service domain + "/labs/desktop/latest.json".
std::string update_endpoint(std::string_view service_domain);

}  // namespace lyrvan::config
