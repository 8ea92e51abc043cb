/*
 * Translates the configuration layer's types into the framework's: window descriptions, permission
 * decisions and finally the whole application. build_app fills one AppSpec from the context and
 * the options, then hands it to fw::App::build with the builder. The callbacks stored in that spec
 * can be called after build_app has returned, so they capture copies or shared ownership and hold
 * no reference to its parameters or locals.
 */
#include "app_build.h"

namespace lyrvan {

fw::WindowSpec window_spec(const config::WindowConfig& w) {
    fw::WindowSpec s;
    s.label = w.label;
    s.url = w.url.value;
    // Only the External kind sets the flag; for every other kind the URL text goes over with the
    // flag false.
    s.external_url = w.url.kind == config::WindowUrl::External;
    s.title = w.title;
    s.width = w.width;
    s.height = w.height;
    s.min_width = w.min_width;
    s.min_height = w.min_height;
    s.max_width = w.max_width;
    s.max_height = w.max_height;
    s.x = w.x;
    s.y = w.y;
    s.center = w.center;
    s.resizable = w.resizable;
    s.decorations = w.decorations;
    s.visible = w.visible;
    s.focus = w.focus;
    s.maximized = w.maximized;
    s.fullscreen = w.fullscreen;
    s.always_on_top = w.always_on_top;
    s.skip_taskbar = w.skip_taskbar;
    return s;
}

fw::CallRoute route_from_decision(const config::AclDecision& d) {
    fw::CallRoute r;
    switch (d.kind) {
        case config::AclDecision::Allowed:
            r.kind = fw::CallRoute::ToPlugin;
            r.plugin = d.plugin;
            r.command = d.command;
            // The lists of all command scopes are joined in order and the global scope's entries
            // follow. Two command scopes with one allow entry each and a global scope with one
            // give three allow entries; duplicates are kept.
            for (const auto& s : d.command_scopes) {
                r.scope.allow.insert(r.scope.allow.end(), s.allow.begin(), s.allow.end());
                r.scope.deny.insert(r.scope.deny.end(), s.deny.begin(), s.deny.end());
            }
            r.scope.allow.insert(r.scope.allow.end(), d.global_scope.allow.begin(), d.global_scope.allow.end());
            r.scope.deny.insert(r.scope.deny.end(), d.global_scope.deny.begin(), d.global_scope.deny.end());
            break;
        case config::AclDecision::Dispatch:
            r.kind = fw::CallRoute::ToApp;
            break;
        // Both kinds end as the same refusal, and only the decision's error text is carried over.
        case config::AclDecision::NotFound:
        case config::AclDecision::Refused:
            r.kind = fw::CallRoute::Refused;
            r.error = d.error;
            break;
    }
    return r;
}

Result<std::unique_ptr<fw::App>> build_app(fw::AppBuilder builder, config::AppContext context, BuildOptions options) {
    fw::AppSpec spec;
    // Refers into context, so context.config must stay in place while the spec is filled; the move
    // further down takes only context.authority.
    const config::AppConfig& cfg = context.config;
    spec.identifier = cfg.identifier;
    spec.name = cfg.product_name;
    spec.version = cfg.version;
    spec.scheme = std::string(config::kAppScheme);
    spec.host = "localhost";
    for (const auto& w : cfg.app.windows)
        if (w.create) spec.windows.push_back(window_spec(w));
    if (const auto* icon = context.default_window_icon) {
        spec.icon_rgba.assign(icon->rgba.begin(), icon->rgba.end());
        spec.icon_width = static_cast<int>(icon->width);
        spec.icon_height = static_cast<int>(icon->height);
    }
    for (const auto& [name, value] : cfg.plugins) spec.plugin_settings.emplace(name, value);

    auto store = context.assets;
    std::string policy = cfg.app.security.csp;
    const config::Policy parsed = config::Policy::parse(policy);
    const auto* frame_sources = parsed.find("frame-src");
    // Without a frame-src directive the source list is empty. The list is copied into the callback
    // because parsed ends with this function.
    spec.frame_may_show = [sources = frame_sources ? *frame_sources : std::vector<std::string>{}](std::string_view url) {
        return config::sources_admit(sources, url, config::kAppOrigin);
    };
    spec.assets = [store, policy](const std::string& key) -> std::optional<fw::ServedAsset> {
        if (!store) return std::nullopt;
        auto bytes = store->get(key);
        if (!bytes) return std::nullopt;
        fw::ServedAsset a;
        a.content_type = std::string(config::content_type_for(key));
        // Has to run before the bytes are moved into the answer, since serve reads them for the
        // policy of this one asset.
        a.csp = config::serve(policy, key, *bytes, *store);
        a.bytes = std::move(*bytes);
        return a;
    };

    // Moved out of the context once and then shared, so copies of the router callback all ask the
    // same authority.
    auto authority = std::make_shared<config::PermissionAuthority>(std::move(context.authority));
    spec.router = [authority](const fw::CallSiteInfo& site) {
        config::CallSite cs{site.command, site.window, site.webview, site.local, site.url};
        return route_from_decision(authority->decide(cs));
    };
    // A window described in JSON passes through the same window_spec as the configured ones, so
    // both get the same field mapping; a parse error goes back with its text unchanged.
    spec.window_from_json = [](const fw::Json& j) -> Result<fw::WindowSpec> {
        auto w = config::window_config_from_json(j);
        if (!w) return make_error(w.error());
        return window_spec(w.value());
    };
    // The dark theme's canvas, the page's default look, until the page reports its own.
    spec.window_background = "#08080d";
    spec.argv = std::move(options.argv);
    spec.console_to_stdout = options.console_to_stdout;
    spec.extra_page_script = std::move(options.extra_page_script);
    spec.on_page_loaded = std::move(options.on_page_loaded);
    // Assigned only when the caller gave a value; otherwise AppSpec keeps its own default.
    if (options.page_answer_timeout) spec.page_answer_timeout = *options.page_answer_timeout;
    spec.mock_capture_devices = options.mock_capture_devices;
    spec.automated_window = std::move(options.automated_window);
    return fw::App::build(std::move(builder), std::move(spec));
}

}  // namespace lyrvan
