// Which framework and plug-in commands the page may call: the permission
// manifests the framework and its plug-ins publish, the one capability of the
// program (window "main", local page only), the tables it resolves to, and the
// decision the command bridge makes for each call. Pure logic, no GTK.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "checked.h"
#include "glob.h"

namespace lyrvan::config {

using Json = nlohmann::ordered_json;

// ---- manifests ---------------------------------------------------------------

struct PermissionEntry {
    std::string identifier;                 // e.g. "allow-set-focus"
    std::vector<std::string> commands_allow;  // command names, underscores
    std::vector<std::string> commands_deny;
    std::vector<Json> scope_allow;          // e.g. {"path": "$APPDATA/**"}
    std::vector<Json> scope_deny;
};

struct PermissionGroup {
    std::string identifier;                // "default", "allow-appdata-read", ...
    std::vector<std::string> permissions;  // identifiers; "ns:id" names another namespace
};

struct PermissionManifest {
    std::string name_space;                 // "core:window", "fs", ...
    std::vector<std::string> commands;      // the commands the namespace has
    std::optional<PermissionGroup> default_group;
    std::map<std::string, PermissionEntry> permissions;
    std::map<std::string, PermissionGroup> groups;  // further groups (file system only)
};

using ManifestMap = std::map<std::string, PermissionManifest, std::less<>>;  // by namespace

// The seventeen manifests, "core" first, "updater" last.
ManifestMap builtin_manifests();

// ---- capability and resolved tables -------------------------------------------

enum class ExecutionContext { Local, Remote };

struct CommandGrant {
    std::vector<GlobPattern> windows;     // matched against the calling window's label
    std::vector<GlobPattern> webviews;    // matched against the calling webview's label
    ExecutionContext context = ExecutionContext::Local;
    std::vector<GlobPattern> remote_urls;  // for Remote grants: page addresses admitted
    std::optional<std::uint64_t> scope;   // key into ResolvedPermissions::command_scopes
};

struct ScopeRules {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

struct ResolvedPermissions {
    // Keys "plugin:<namespace>|<command>" (namespace without "core:"), in
    // ascending byte order.
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
    std::map<std::uint64_t, ScopeRules> command_scopes;
    std::map<std::string, ScopeRules, std::less<>> global_scopes;  // by namespace

    std::size_t allowed_grant_count() const;
};

struct CapabilityPermission {
    std::string identifier;   // "namespace:identifier", e.g. "fs:allow-read-text-file"
    std::vector<Json> allow;  // extra scope values of this grant
    std::vector<Json> deny;
};

struct Capability {
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    ExecutionContext context = ExecutionContext::Local;
    std::vector<std::string> remote_urls;
    std::vector<CapabilityPermission> permissions;
};

// The program's one capability: every grant for windows matching
// `window_pattern` ("main"), local pages only.
Capability main_capability(std::string_view window_pattern = "main");

// Resolves a capability against the manifests. Fails on an unknown permission
// or group, or a label pattern that is not a valid glob.
Checked<ResolvedPermissions> resolve(const Capability& capability, const ManifestMap& manifests);

// ---- the decision --------------------------------------------------------------

// The framework's internal command for reading channel data: exempt from the
// tables, admitted for every call.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__lyrvan_channel__|fetch";

struct CallSite {
    std::string_view command;  // as called: "plugin:window|set_focus", "kv_get"
    std::string_view window;   // label of the calling window
    std::string_view webview;  // label of the calling webview
    bool local = false;        // the page has the program's own origin (kAppOrigin)
    std::string_view url;      // address of the calling page
};

struct AclDecision {
    enum Kind {
        Allowed,   // a plug-in command the tables admit: hand to `plugin`/`command`
        Dispatch,  // a local call of a name without "plugin:": the program's dispatcher
        NotFound,  // admitted, but the namespace has no such command
        Refused,   // not admitted
    } kind = Refused;
    std::string plugin;   // namespace, for Allowed (e.g. "window", "fs")
    std::string command;  // command within the namespace, for Allowed and NotFound
    std::string error;    // "Command <name> not allowed by ACL" / "Command <cmd> not found"
    // For Allowed: the scopes of the grants that admitted the call, in grant
    // order, and the namespace's global scope (empty lists when it has none).
    std::vector<ScopeRules> command_scopes;
    ScopeRules global_scope;
};

std::string not_allowed_error(std::string_view name);  // "Command " + name + " not allowed by ACL"
std::string not_found_error(std::string_view name);    // "Command " + name + " not found"

// Whether a page address has the program's own origin.
bool is_local_origin(std::string_view url);

// Everything the framework's run-time check needs.
class PermissionAuthority {
public:
    PermissionAuthority() = default;
    PermissionAuthority(ManifestMap manifests, ResolvedPermissions resolved)
        : manifests_(std::move(manifests)), resolved_(std::move(resolved)) {}

    AclDecision decide(const CallSite& call) const;

    const ManifestMap& manifests() const { return manifests_; }
    const ResolvedPermissions& resolved() const { return resolved_; }

private:
    ManifestMap manifests_;
    ResolvedPermissions resolved_;
};

// ---- file-system scopes ---------------------------------------------------------

// Values of the path variables of scope patterns ("APPDATA" -> "/home/u/.local/
// share/io.lyrvan.desktop"); none for a variable the platform does not know,
// which makes every pattern that uses it match nothing.
using PathVariables = std::function<std::optional<std::string>(std::string_view name)>;

// Whether an absolute path is admitted by the scopes of a file-system command:
// some allow pattern of the command scopes or the global scope matches, and no
// deny pattern does. The path is normalised lexically first ("." and ".."
// components); a relative path or one that climbs above "/" is refused.
// Callers pass the path with symbolic links already resolved.
bool path_in_scope(std::string_view path, std::span<const ScopeRules> command_scopes, const ScopeRules& global,
                   const PathVariables& variables);

}  // namespace lyrvan::config
