/*
 * Turns a capability into lookup tables and uses them to judge each command call and each file
 * path. resolve expands the capability's identifiers through the manifests and files a grant per
 * command under keys such as "plugin:window|close", with a scope number linking a grant to its
 * rules. PermissionAuthority::decide then checks a call against the denied table, the allowed
 * table and the manifest's sorted command list, and returns the scopes that apply. path_in_scope
 * takes such scopes and tests a path against them, with denials ahead of allowances.
 */
#include "permissions.h"

#include <algorithm>
#include <set>

#include "csp.h"
#include "web_address.h"

namespace lyrvan::config {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// substr clamps the length, so a text shorter than the prefix compares unequal instead of
// throwing.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// "core:window:allow-close" -> ("core:window", "allow-close"); "fs:default" -> ("fs", "default").
std::pair<std::string, std::string> split_identifier(std::string_view id) {
    // The last colon is the right one because namespaces can contain a colon themselves. An empty
    // first part means "no namespace given": expand then stays in the current namespace, while
    // resolve rejects it.
    auto colon = id.rfind(':');
    if (colon == std::string_view::npos) return {"", std::string(id)};
    return {std::string(id.substr(0, colon)), std::string(id.substr(colon + 1))};
}

// The namespace in command keys: framework groups drop their "core:" prefix.
std::string key_namespace(std::string_view manifest_namespace) {
    // "core:window" becomes "window", but "core" alone has no colon and stays as it is. decide
    // reverses this by trying the "core:" form first.
    return std::string(starts_with(manifest_namespace, "core:") ? manifest_namespace.substr(5) : manifest_namespace);
}

// Compares the source texts position by position, so the same patterns in another order count as
// different. The options are not compared; the grants built in resolve all use the default ones.
bool same_patterns(const std::vector<GlobPattern>& a, const std::vector<GlobPattern>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const GlobPattern& x, const GlobPattern& y) { return x.text() == y.text(); });
}

// Scopes are compared by number, not by content. Two grants with scopes from different permissions
// therefore both survive, and decide can collect the rules of each.
bool same_grant(const CommandGrant& a, const CommandGrant& b) {
    return a.context == b.context && a.scope == b.scope && same_patterns(a.windows, b.windows) &&
           same_patterns(a.webviews, b.webviews) && same_patterns(a.remote_urls, b.remote_urls);
}

// Both pointers refer into the manifest map and own nothing, so the map must stay alive and
// unchanged while they are used.
struct Expanded {
    const PermissionManifest* manifest;
    const PermissionEntry* entry;
};

// Expands a permission or group identifier into permissions, depth first, in
// the order the groups list them; each permission once.
bool expand(const ManifestMap& manifests, const std::string& name_space, const std::string& id,
            std::vector<Expanded>& out, std::set<std::pair<std::string, std::string>>& seen, std::string& error,
            int depth = 0) {
    // Groups are not recorded in seen, so this limit is what ends a cycle of groups. Ordinary
    // nesting is shallow: "core:default" to "core:window:default" to "allow-title" reaches depth
    // 2.
    if (depth > 16) {
        error = "permission groups nest too deeply at `" + name_space + ":" + id + "`";
        return false;
    }
    auto m = manifests.find(name_space);
    if (m == manifests.end()) {
        error = "unknown permission namespace `" + name_space + "`";
        return false;
    }
    const PermissionManifest& man = m->second;
    const PermissionGroup* group = nullptr;
    // The default group comes first, then a named group, and only then a permission, so a group
    // hides a permission of the same name.
    if (id == "default" && man.default_group) group = &*man.default_group;
    if (auto g = man.groups.find(id); !group && g != man.groups.end()) group = &g->second;
    if (group) {
        for (const std::string& member : group->permissions) {
            // A bare member such as "read-all" is looked up in the namespace of the group that
            // lists it. The first failure stops the expansion and leaves out partly filled, so
            // callers must discard it then.
            auto [ns, sub] = split_identifier(member);
            if (!expand(manifests, ns.empty() ? name_space : ns, sub, out, seen, error, depth + 1)) return false;
        }
        return true;
    }
    auto p = man.permissions.find(id);
    if (p == man.permissions.end()) {
        error = "unknown permission `" + name_space + ":" + id + "`";
        return false;
    }
    if (seen.insert({name_space, id}).second) out.push_back({&man, &p->second});
    return true;
}

// One bad pattern fails the whole list, and through it the whole capability, instead of being
// dropped.
Checked<std::vector<GlobPattern>> compile_all(const std::vector<std::string>& patterns, GlobPattern::Options options) {
    std::vector<GlobPattern> out;
    for (const auto& p : patterns) {
        auto g = GlobPattern::compile(p, options);
        if (!g) return Failure{g.error()};
        out.push_back(std::move(g).value());
    }
    return out;
}

bool any_match(const std::vector<GlobPattern>& patterns, std::string_view subject) {
    for (const auto& p : patterns)
        if (p.matches(subject)) return true;
    return false;
}

// A local grant ignores its URL patterns. A grant of any other context never covers a local call,
// and without URL patterns it matches nothing.
bool origin_matches(const CommandGrant& g, const CallSite& call) {
    if (g.context == ExecutionContext::Local) return call.local;
    return !call.local && any_match(g.remote_urls, call.url);
}

}  // namespace

// Counts grants rather than commands: a command allowed twice with different scopes counts as two.
std::size_t ResolvedPermissions::allowed_grant_count() const {
    std::size_t n = 0;
    for (const auto& [key, grants] : allowed) n += grants.size();
    return n;
}

// The identifiers must all exist in the manifests given to resolve, since one unknown name makes
// it fail.
Capability main_capability(std::string_view window_pattern) {
    Capability c;
    c.windows = {std::string(window_pattern)};
    c.context = ExecutionContext::Local;
    for (std::string_view id :
         {"core:default", "core:window:allow-close", "core:window:allow-minimize", "core:window:allow-set-focus",
          "core:window:allow-start-dragging", "core:window:allow-toggle-maximize",
          "core:webview:allow-create-webview-window", "deep-link:default", "dialog:allow-open", "dialog:allow-save",
          "fs:default"})
        c.permissions.push_back({std::string(id), {}, {}});
    // "fs:default" already allows this command without paths. The scope makes this a second,
    // distinct grant, and decide hands its paths to "read_text_file" only.
    c.permissions.push_back({"fs:allow-read-text-file", {Json{{"path", "$APPCACHE/**"}}, Json{{"path", "$APPDATA/**"}}}, {}});
    for (std::string_view id : {"os:default", "shell:allow-open", "store:default", "updater:default"})
        c.permissions.push_back({std::string(id), {}, {}});
    return c;
}

Checked<ResolvedPermissions> resolve(const Capability& cap, const ManifestMap& manifests) {
    ResolvedPermissions out;
    std::uint64_t next_scope = 1;
    for (const CapabilityPermission& cp : cap.permissions) {
        auto [ns, id] = split_identifier(cp.identifier);
        if (ns.empty()) return Failure{"permission `" + cp.identifier + "` names no namespace"};
        std::vector<Expanded> perms;
        std::set<std::pair<std::string, std::string>> seen;
        std::string error;
        if (!expand(manifests, ns, id, perms, seen, error)) return Failure{error};
        for (const Expanded& e : perms) {
            // The capability's own values are added to every permission the identifier expands to.
            // With a group such as "fs:allow-audio-read", they end up both in the command scope of
            // "read-all" and, through "scope-audio-index", in the global scope.
            std::vector<Json> allow = e.entry->scope_allow, deny = e.entry->scope_deny;
            allow.insert(allow.end(), cp.allow.begin(), cp.allow.end());
            deny.insert(deny.end(), cp.deny.begin(), cp.deny.end());
            const bool has_commands = !e.entry->commands_allow.empty() || !e.entry->commands_deny.empty();
            if (!has_commands) {
                // A permission of scope values only widens (or narrows) every
                // command of its namespace.
                ScopeRules& global = out.global_scopes[key_namespace(e.manifest->name_space)];
                global.allow.insert(global.allow.end(), allow.begin(), allow.end());
                global.deny.insert(global.deny.end(), deny.begin(), deny.end());
                continue;
            }
            // Stays empty when there are no values, so decide has no rules to collect from this
            // grant. Otherwise one number is shared by all commands of the permission.
            std::optional<std::uint64_t> scope;
            if (!allow.empty() || !deny.empty()) {
                scope = next_scope++;
                out.command_scopes[*scope] = ScopeRules{std::move(allow), std::move(deny)};
            }
            auto add = [&](std::map<std::string, std::vector<CommandGrant>, std::less<>>& table,
                           const std::string& command) -> Checked<bool> {
                CommandGrant g;
                auto windows = compile_all(cap.windows, {});
                if (!windows) return Failure{windows.error()};
                auto webviews = compile_all(cap.webviews, {});
                if (!webviews) return Failure{webviews.error()};
                // With default options "*" also runs across "/", so one star in a URL pattern can
                // cover several path parts.
                auto urls = compile_all(cap.remote_urls, {});
                if (!urls) return Failure{urls.error()};
                g.windows = std::move(windows).value();
                g.webviews = std::move(webviews).value();
                g.remote_urls = std::move(urls).value();
                g.context = cap.context;
                g.scope = scope;
                // For the namespace "core:window" and the command "close" the key is
                // "plugin:window|close", the exact text a caller sends.
                auto& list = table[std::string(kPluginPrefix) + key_namespace(e.manifest->name_space) + "|" + command];
                if (std::none_of(list.begin(), list.end(), [&](const CommandGrant& x) { return same_grant(x, g); }))
                    list.push_back(std::move(g));
                return true;
            };
            for (const auto& c : e.entry->commands_allow)
                if (auto r = add(out.allowed, c); !r) return Failure{r.error()};
            for (const auto& c : e.entry->commands_deny)
                if (auto r = add(out.denied, c); !r) return Failure{r.error()};
        }
    }
    return out;
}

std::string not_allowed_error(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }
std::string not_found_error(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// A URL that cannot be parsed counts as not local.
bool is_local_origin(std::string_view url) {
    auto a = WebAddress::parse(url);
    return a && a->origin() == kAppOrigin;
}

AclDecision PermissionAuthority::decide(const CallSite& call) const {
    AclDecision d;
    const std::string_view name = call.command;
    const bool is_plugin = starts_with(name, kPluginPrefix);
    // Settled ahead of both tables, so grants and denials have no effect on this command and no
    // scopes are attached.
    if (name == kChannelFetchCommand) {
        d.kind = AclDecision::Allowed;
        auto rest = name.substr(kPluginPrefix.size());
        d.plugin = std::string(rest.substr(0, rest.find('|')));
        d.command = std::string(rest.substr(rest.find('|') + 1));
        return d;
    }
    if (!is_plugin && call.local) {
        d.kind = AclDecision::Dispatch;
        return d;
    }

    std::vector<const CommandGrant*> kept;
    bool denied = false;
    // A denial is tested on its origin alone, so it holds for every window and webview and
    // outweighs any number of grants.
    if (auto it = resolved_.denied.find(name); it != resolved_.denied.end())
        for (const CommandGrant& g : it->second) denied = denied || origin_matches(g, call);
    if (!denied)
        if (auto it = resolved_.allowed.find(name); it != resolved_.allowed.end())
            for (const CommandGrant& g : it->second)
                if ((any_match(g.windows, call.window) || any_match(g.webviews, call.webview)) &&
                    origin_matches(g, call))
                    kept.push_back(&g);
    // A denial, an unknown key and a grant for another window or origin all end here with the same
    // message.
    if (kept.empty()) {
        d.kind = AclDecision::Refused;
        d.error = not_allowed_error(name);
        return d;
    }
    if (!is_plugin) {
        d.kind = AclDecision::Dispatch;
        return d;
    }
    std::string_view rest = name.substr(kPluginPrefix.size());
    auto bar = rest.find('|');
    d.plugin = std::string(rest.substr(0, bar));
    d.command = bar == std::string_view::npos ? std::string() : std::string(rest.substr(bar + 1));

    const PermissionManifest* manifest = nullptr;
    // The "core:" name goes first because the keys have lost that prefix. If neither name has a
    // manifest, the command check is skipped and the grant alone decides.
    if (auto m = manifests_.find("core:" + d.plugin); m != manifests_.end()) manifest = &m->second;
    else if (auto m2 = manifests_.find(d.plugin); m2 != manifests_.end()) manifest = &m2->second;
    // A grant key can exist for something that is no command: "plugin:fs|scope-app-index" passes
    // the tables but is reported here as not found.
    if (manifest && !std::binary_search(manifest->commands.begin(), manifest->commands.end(), d.command)) {
        d.kind = AclDecision::NotFound;
        d.error = not_found_error(d.command);
        return d;
    }
    d.kind = AclDecision::Allowed;
    // Rules from all matching grants are gathered, so their paths add up.
    for (const CommandGrant* g : kept)
        if (g->scope)
            if (auto s = resolved_.command_scopes.find(*g->scope); s != resolved_.command_scopes.end())
                d.command_scopes.push_back(s->second);
    if (auto gs = resolved_.global_scopes.find(d.plugin); gs != resolved_.global_scopes.end()) d.global_scope = gs->second;
    return d;
}

// ---- file-system scopes ----

namespace {

// Works on the text alone: "/a/./b/../c//d" becomes "/a/c/d". A relative path, or one that climbs
// above the root, gives nothing and is refused by path_in_scope.
std::optional<std::string> normalise(std::string_view path) {
    if (path.empty() || path[0] != '/') return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(pos, slash - pos);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = slash + 1;
    }
    std::string out;
    for (auto p : parts) out += "/" + std::string(p);
    return out.empty() ? std::string("/") : out;
}

// Keeps special characters in a real folder name literal: a folder called "[old]" would otherwise
// be read as a set of letters.
std::string escape_glob(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The pattern of one scope value with its leading variable replaced; none when
// the value has no "path" text or names a variable the platform lacks.
std::optional<GlobPattern> scope_pattern(const Json& value, const PathVariables& variables) {
    const Json* path = value.is_object() && value.contains("path") ? &value["path"] : &value;
    if (!path->is_string()) return std::nullopt;
    std::string text = path->get<std::string>();
    if (!text.empty() && text[0] == '$') {
        std::size_t end = text.find('/');
        std::string name = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        auto v = variables ? variables(name) : std::nullopt;
        if (!v || v->empty()) return std::nullopt;
        std::string base = *v;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        text = escape_glob(base) + (end == std::string::npos ? "" : text.substr(end));
    }
    auto g = GlobPattern::compile(text, {.literal_separator = true});
    if (!g) return std::nullopt;
    return std::move(g).value();
}

// Patterns are built anew for each check, so variables take their value at that moment. Values
// without a usable pattern count as no match.
bool any_value_matches(const std::vector<Json>& values, const std::string& path, const PathVariables& variables) {
    for (const Json& v : values)
        if (auto p = scope_pattern(v, variables); p && p->matches(path)) return true;
    return false;
}

}  // namespace

bool path_in_scope(std::string_view path, std::span<const ScopeRules> command_scopes, const ScopeRules& global,
                   const PathVariables& variables) {
    auto normal = normalise(path);
    if (!normal) return false;
    // All denials, global and per command, are tested before the first allowance, so a denial in
    // one scope beats an allowance in another.
    if (any_value_matches(global.deny, *normal, variables)) return false;
    for (const ScopeRules& s : command_scopes)
        if (any_value_matches(s.deny, *normal, variables)) return false;
    if (any_value_matches(global.allow, *normal, variables)) return true;
    for (const ScopeRules& s : command_scopes)
        if (any_value_matches(s.allow, *normal, variables)) return true;
    // Without a matching allowance the path is refused, which also covers empty scopes.
    return false;
}

}  // namespace lyrvan::config
