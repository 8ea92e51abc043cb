// Assembles the application context from the program's fixed data. Straight
// line code in a fixed order; the only failures are the checks of the fixed
// texts, which a normal build cannot fail (see app_context.h).
#include "app_context.h"

namespace lyrvan::config {

Checked<AppContext> try_build_context(AssetStore store, const ContextTexts& texts) {
    const BuildSettings& settings = build_settings();
    AppContext ctx;

    // Identity.
    AppConfig& config = ctx.config;
    config.product_name = std::string(kProductName);
    config.version = std::string(texts.version);
    config.identifier = std::string(kIdentifier);

    // The main window, the only window of the configuration.
    config.app.windows.push_back(main_window_config());

    // The content-security policy.
    config.app.security.csp = policy_text(PolicySettings{std::string(settings.service_domain),
                                                         std::string(settings.webapp_host), settings.loopback});

    // Check 1: the development server address.
    auto dev_url = WebAddress::parse(texts.dev_url);
    if (!dev_url) return Failure{dev_url.error()};
    config.build.dev_url = std::move(dev_url).value();
    config.build.frontend_dist = "../dist";
    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};

    // Plug-in settings: deep links, then the updater.
    nlohmann::ordered_json schemes = {{"schemes", nlohmann::ordered_json::array({std::string(kDeepLinkScheme)})}};
    config.plugins["deep-link"] = {{"desktop", std::move(schemes)}};
    nlohmann::ordered_json updater;
    updater["active"] = true;
    updater["dialog"] = true;
    updater["endpoints"] = nlohmann::ordered_json::array({update_endpoint(settings.service_domain)});
    updater["pubkey"] = std::string(settings.update_pubkey);
    config.plugins["updater"] = std::move(updater);

    // The asset store, shared read-only with the framework's threads.
    ctx.assets = std::make_shared<const AssetStore>(store);

    // Check 2: the version text.
    auto version = SemVer::parse(texts.version);
    if (!version) return Failure{version.error()};
    ctx.package = PackageInfo{std::string(kProductName), std::move(version).value(), "Lyrvan / Velmor Co",
                              "Lyrvan Desktop 1.0", "lyrvan-desktop"};

    // Manifests, then the tables; check 3 compiles the window pattern of every grant.
    ManifestMap manifests = builtin_manifests();
    auto resolved = resolve(main_capability(texts.window_pattern), manifests);
    if (!resolved) return Failure{resolved.error()};
    ctx.authority = PermissionAuthority(std::move(manifests), std::move(resolved).value());

    ctx.default_window_icon = &DEFAULT_WINDOW_ICON;
    return ctx;
}

std::optional<AppContext> build_context(AssetStore store, std::string* error) {
    auto built = try_build_context(store, fixed_context_texts());
    if (!built) {
        if (error) *error = built.error();
        return std::nullopt;
    }
    return std::move(built).value();
}

}  // namespace lyrvan::config
