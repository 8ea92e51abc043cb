// The permission definitions the framework and its plug-ins publish: per
// namespace its commands, an "allow-" and a "deny-" permission for each, the
// default group, and (file system) the grouped, scope and folder permissions.
#include <algorithm>
#include <initializer_list>
#include <span>
#include <tuple>

#include "permissions.h"

namespace lyrvan::config {
namespace {

// Gives the spelling used inside permission identifiers: "emit_to" becomes "emit-to", as in
// "allow-emit-to". Command lists and grant keys keep the underscores, so apply this only while
// building an identifier.
std::string hyphenated(std::string_view command) {
    std::string out(command);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

void add_permission(PermissionManifest& m, PermissionEntry e) {
    // The identifier is copied out first because the entry that holds it is moved in the next
    // call. When an identifier is repeated the first entry stays, since emplace does not
    // overwrite.
    std::string id = e.identifier;
    m.permissions.emplace(std::move(id), std::move(e));
}

// A namespace whose permissions are exactly allow-/deny- per command.
using Names = std::span<const std::string_view>;

// Every command yields two permissions: "is_focused" gives "allow-is-focused" and
// "deny-is-focused". The default permissions are bare identifiers without a namespace, which
// expand in permissions.cpp looks up in this same manifest, so each must match one of the
// permissions made here or resolving the default group fails.
PermissionManifest command_manifest(std::string name_space, Names commands,
                                    std::vector<std::string> default_permissions) {
    PermissionManifest m;
    m.name_space = std::move(name_space);
    for (std::string_view c : commands) {
        m.commands.emplace_back(c);
        // The braces fill the entry by position: identifier, allowed commands, denied commands,
        // then the scope values. Swapping the second and third would turn a grant into a denial
        // without any compile error.
        add_permission(m, {"allow-" + hyphenated(c), {std::string(c)}, {}, {}, {}});
        add_permission(m, {"deny-" + hyphenated(c), {}, {std::string(c)}, {}, {}});
    }
    // PermissionAuthority::decide finds commands with a binary search, so the list must be in
    // ascending order whatever order the caller wrote it in.
    std::sort(m.commands.begin(), m.commands.end());
    m.default_group = PermissionGroup{"default", std::move(default_permissions)};
    return m;
}

// Lets a caller write the commands as a braced list. The span only borrows that list, which lives
// until the caller's full expression ends; that is long enough because the other overload copies
// every name into a string before it returns.
PermissionManifest command_manifest(std::string name_space, std::initializer_list<std::string_view> commands,
                                    std::vector<std::string> default_permissions) {
    return command_manifest(std::move(name_space), Names(commands.begin(), commands.size()),
                            std::move(default_permissions));
}

// Gives the "allow-" identifiers for a default group, in the order of the commands. They carry no
// namespace, so the result is only meaningful inside the manifest that declares the same commands.
std::vector<std::string> allow_all(Names commands) {
    std::vector<std::string> out;
    for (std::string_view c : commands) out.push_back("allow-" + hyphenated(c));
    return out;
}
std::vector<std::string> allow_all(std::initializer_list<std::string_view> commands) {
    return allow_all(Names(commands.begin(), commands.size()));
}

// ---- the framework's own namespaces ----

constexpr std::string_view kAppDefault[] = {
    "version", "name", "framework_version", "identifier", "bundle_type",
    "register_listener", "remove_listener", "supports_multiple_windows"};

// Commands left out of the default list, such as "app_hide" or "set_app_theme", still get their
// permissions here, but a capability has to name those itself.
PermissionManifest app_manifest() {
    return command_manifest("core:app",
                            {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
                             "framework_version", "identifier", "name", "register_listener", "remove_data_store",
                             "remove_listener", "set_app_theme", "set_dock_visibility", "supports_multiple_windows",
                             "version"},
                            allow_all(kAppDefault));
}

// This array and the four after it (image, menu, path, tray) serve both as the full command list
// and as the default list of their namespace. A name added to one of them is therefore also
// granted to every capability that includes "core:default".
constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kMenu[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked",
    "set_enabled", "set_icon", "set_text", "text"};
constexpr std::string_view kPath[] = {"basename", "dirname", "extname", "is_absolute",
                                                           "join", "normalize", "resolve", "resolve_directory"};
constexpr std::string_view kTray[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
    "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};

// Only these are granted by default. Creating, moving, closing or clearing webviews needs an
// explicit permission, which is why main_capability lists
// "core:webview:allow-create-webview-window" separately.
constexpr std::string_view kWebviewDefault[] = {"get_all_webviews", "internal_toggle_devtools",
                                                                     "webview_position", "webview_size"};
PermissionManifest webview_manifest() {
    return command_manifest("core:webview",
                            {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
                             "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
                             "set_webview_background_color", "set_webview_focus", "set_webview_position",
                             "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
                             "webview_position", "webview_show", "webview_size"},
                            allow_all(kWebviewDefault));
}

// The window queries, and the maximize toggle the title bar uses.
constexpr std::string_view kWindowDefault[] = {
    "activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
    "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
    "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"};

// Commands that change a window stay out of the default, apart from the internal maximize toggle.
// Note that "internal_toggle_maximize" and "toggle_maximize" are separate commands:
// main_capability has to add the second one, along with close, minimize, set-focus and
// start-dragging.
PermissionManifest window_manifest() {
    return command_manifest(
        "core:window",
        {"activity_name", "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
         "destroy", "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize",
         "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
         "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible",
         "maximize", "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
         "request_user_attention", "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top",
         "set_background_color", "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
         "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations",
         "set_effects", "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
         "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
         "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow",
         "set_simple_fullscreen", "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
         "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging",
         "theme", "title", "toggle_maximize", "unmaximize", "unminimize"},
        allow_all(kWindowDefault));
}

// This namespace has no commands or permissions of its own, only a group that points at other
// namespaces. Each member is split at its last colon, so "core:path:default" leads to the default
// group of "core:path". Every namespace listed must be registered in builtin_manifests, or
// resolving "core:default" fails as a whole.
PermissionManifest core_manifest() {
    PermissionManifest m;
    m.name_space = "core";
    m.default_group = PermissionGroup{
        "default",
        {"core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
         "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"}};
    return m;
}

// ---- plug-ins ----

PermissionManifest dialog_manifest() {
    PermissionManifest m;
    m.name_space = "dialog";
    // Written in ascending order by hand, because this manifest is not sorted afterwards and the
    // lookup in decide needs it so.
    m.commands = {"message", "open", "save"};
    // ask and confirm are message dialogs with buttons: they share the command.
    for (auto [perm, command] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"ask", "message"}, {"confirm", "message"}, {"message", "message"}, {"open", "open"}, {"save", "save"}}) {
        // Here the identifier and the command may differ: "allow-ask" grants "message". It follows
        // that "deny-ask" denies "message" too, and with it the plain message and confirm dialogs.
        add_permission(m, {"allow-" + std::string(perm), {std::string(command)}, {}, {}, {}});
        add_permission(m, {"deny-" + std::string(perm), {}, {std::string(command)}, {}, {}});
    }
    // "allow-ask" and "allow-confirm" would add nothing here, since "allow-message" already grants
    // the command they share.
    m.default_group = PermissionGroup{"default", {"allow-message", "allow-save", "allow-open"}};
    return m;
}

struct FolderGroup {
    std::string_view name;
    std::string_view variables;  // separated by spaces
};

// Each row becomes three scope permissions and six groups in fs_manifest, so the 25 rows give 75
// permissions and 150 groups. "app" is the only row with several variables; its permissions cover
// all five folders at once.
constexpr FolderGroup kFolders[] = {
    {"app", "$APPCONFIG $APPDATA $APPLOCALDATA $APPCACHE $APPLOG"},
    {"appcache", "$APPCACHE"},       {"appconfig", "$APPCONFIG"}, {"appdata", "$APPDATA"},
    {"applocaldata", "$APPLOCALDATA"}, {"applog", "$APPLOG"},     {"audio", "$AUDIO"},
    {"cache", "$CACHE"},             {"config", "$CONFIG"},       {"data", "$DATA"},
    {"desktop", "$DESKTOP"},         {"document", "$DOCUMENT"},   {"download", "$DOWNLOAD"},
    {"exe", "$EXE"},                 {"font", "$FONT"},           {"home", "$HOME"},
    {"localdata", "$LOCALDATA"},     {"log", "$LOG"},             {"picture", "$PICTURE"},
    {"public", "$PUBLIC"},           {"resource", "$RESOURCE"},   {"runtime", "$RUNTIME"},
    {"temp", "$TEMP"},               {"template", "$TEMPLATE"},   {"video", "$VIDEO"},
};

// Builds three layers: a pair of permissions per command, named sets of commands, and scope
// permissions that hold paths but no commands. The folder groups then join one command set with
// one scope permission.
PermissionManifest fs_manifest() {
    PermissionManifest m;
    m.name_space = "fs";
    static constexpr std::string_view kCommands[] = {
        "close", "copy_file", "create", "exists", "fstat", "fsync", "ftruncate", "lstat", "mkdir",
        "open", "read", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "remove", "rename", "seek", "size", "stat", "truncate", "unwatch",
        "watch", "write", "write_file", "write_text_file"};
    for (std::string_view c : kCommands) {
        m.commands.emplace_back(c);
        add_permission(m, {"allow-" + hyphenated(c), {std::string(c)}, {}, {}, {}});
        add_permission(m, {"deny-" + hyphenated(c), {}, {std::string(c)}, {}, {}});
    }
    // Adds one permission that allows several commands, not a group: the list holds command names
    // with underscores. In resolve, all commands of one permission share a single scope, so paths
    // given with "read-all" apply to each command in it.
    auto grouped = [&](std::string id, std::vector<std::string> commands) {
        add_permission(m, {std::move(id), std::move(commands), {}, {}, {}});
    };
    grouped("read-all", {"exists", "fstat", "lstat", "open", "read", "read_dir", "read_file", "read_text_file",
                         "read_text_file_lines", "read_text_file_lines_next", "seek", "size", "stat", "unwatch",
                         "watch", "close"});
    grouped("read-dirs", {"exists", "fstat", "lstat", "read_dir", "stat", "unwatch", "watch"});
    // This is "read-all" without "read_dir", "size", "watch" and "unwatch".
    grouped("read-files", {"exists", "fstat", "lstat", "open", "read", "read_file", "read_text_file",
                           "read_text_file_lines", "read_text_file_lines_next", "seek", "stat", "close"});
    grouped("read-meta", {"exists", "fstat", "lstat", "read_dir", "size", "stat"});
    // "open" and "seek" belong to the read sets only, so work through an opened file needs one of
    // those or the single permissions as well. "close" is in both kinds of set, so whoever holds
    // either can release a file.
    grouped("write-all", {"copy_file", "create", "fsync", "ftruncate", "mkdir", "remove", "rename", "truncate",
                          "write", "write_file", "write_text_file", "close"});
    // The same as "write-all" except that it cannot make directories.
    grouped("write-files", {"copy_file", "create", "fsync", "ftruncate", "remove", "rename", "truncate", "write",
                            "write_file", "write_text_file", "close"});
    // These two list the scope permissions of the application's folders among
    // their commands; the tables keep the resulting keys, which name no command.
    grouped("create-app-specific-dirs", {"mkdir", "scope-app-index"});
    grouped("read-app-specific-dirs-recursive", {"exists", "read_dir", "read_file", "read_text_file",
                                                 "read_text_file_lines", "read_text_file_lines_next",
                                                 "scope-app-recursive"});
    add_permission(m, {"deny-webview-data-linux", {}, {}, {}, {}});
    add_permission(m, {"deny-webview-data-windows", {}, {}, {}, {}});

    // Holds neither commands nor paths. It serves as a carrier: a capability that names "fs:scope"
    // with its own allow and deny values has them merged into the scope of the whole namespace.
    add_permission(m, {"scope", {}, {}, {}, {}});
    for (const FolderGroup& f : kFolders) {
        const std::string base = "scope-" + std::string(f.name);
        std::vector<Json> alone, index, recursive;
        // Cuts the list at single spaces. For "$APPCONFIG $APPDATA ..." the first space is at 10,
        // so the first piece is characters 0 to 9 and the next search starts at 11. For the last
        // piece the end is the size, which puts pos past it and ends the loop. Two spaces in a row
        // would produce an empty path.
        for (std::size_t pos = 0; pos < f.variables.size();) {
            std::size_t space = f.variables.find(' ', pos);
            if (space == std::string_view::npos) space = f.variables.size();
            std::string_view v = f.variables.substr(pos, space - pos);
            pos = space + 1;
            alone.push_back(Json{{"path", std::string(v)}});
            index.push_back(Json{{"path", std::string(v)}});
            index.push_back(Json{{"path", std::string(v) + "/*"}});
            recursive.push_back(Json{{"path", std::string(v)}});
            recursive.push_back(Json{{"path", std::string(v) + "/**"}});
        }
        add_permission(m, {base, {}, {}, std::move(alone), {}});
        add_permission(m, {base + "-index", {}, {}, std::move(index), {}});
        add_permission(m, {base + "-recursive", {}, {}, std::move(recursive), {}});

        const std::string g = "allow-" + std::string(f.name);
        // For "audio", "allow-audio-read" becomes {"read-all", "scope-audio-index"}. The scope
        // member has no commands, so resolve adds its paths to the global scope of "fs": the
        // folder is then open to every file-system command the capability allows, not just to
        // those of this group.
        for (auto [suffix, base_perm, scope] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"-read", "read-all", "-index"},
                 {"-read-recursive", "read-all", "-recursive"},
                 {"-write", "write-all", "-index"},
                 {"-write-recursive", "write-all", "-recursive"},
                 {"-meta", "read-meta", "-index"},
                 {"-meta-recursive", "read-meta", "-recursive"}}) {
            std::string id = g + suffix;
            m.groups.emplace(id, PermissionGroup{id, {base_perm, base + scope}});
        }
    }
    m.groups.emplace("deny-default",
                     PermissionGroup{"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}});
    // Keeps the order that the binary search in decide relies on, even if a command is added out
    // of place above.
    std::sort(m.commands.begin(), m.commands.end());
    // None of these members brings paths of its own. A capability using "fs:default" has to supply
    // paths elsewhere, as main_capability does with its values for "fs:allow-read-text-file".
    m.default_group = PermissionGroup{
        "default", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}};
    return m;
}

}  // namespace

// Collects the manifests under their full namespace, such as "core:window" or "fs". The order of
// the calls has no effect, because groups refer to each other by name and are looked up only when
// a capability is resolved.
ManifestMap builtin_manifests() {
    ManifestMap map;
    auto put = [&](PermissionManifest m) {
        // The key is copied before the manifest is moved; taking it from m in the same call could
        // read a string that has already been moved from.
        std::string key = m.name_space;
        map.emplace(std::move(key), std::move(m));
    };
    put(core_manifest());
    put(app_manifest());
    put(command_manifest("core:event", kEvent, allow_all(kEvent)));
    put(command_manifest("core:image", kImage, allow_all(kImage)));
    put(command_manifest("core:menu", kMenu, allow_all(kMenu)));
    put(command_manifest("core:path", kPath, allow_all(kPath)));
    put(command_manifest("core:resources", {"close"}, {"allow-close"}));
    put(command_manifest("core:tray", kTray, allow_all(kTray)));
    put(webview_manifest());
    put(window_manifest());
    // The default only reads the current link; registering and unregistering need explicit
    // permissions.
    put(command_manifest("deep-link", {"get_current", "is_registered", "register", "unregister"},
                         {"allow-get-current"}));
    put(dialog_manifest());
    put(fs_manifest());
    // "hostname" is declared but left out of the default, so it has to be granted by name.
    put(command_manifest("os", {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"},
                         allow_all({"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"})));
    // The default allows "open" alone. Starting, feeding and killing processes each need their own
    // permission.
    put(command_manifest("shell", {"execute", "kill", "open", "spawn", "stdin_write"}, {"allow-open"}));
    static constexpr std::string_view kStore[] = {
        "clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset",
        "save", "set", "values"};
    put(command_manifest("store", kStore, allow_all(kStore)));
    static constexpr std::string_view kUpdater[] = {"check", "download", "download_and_install",
                                                                         "install"};
    put(command_manifest("updater", kUpdater, allow_all(kUpdater)));
    return map;
}

}  // namespace lyrvan::config
