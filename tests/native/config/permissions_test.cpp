/*
 * Checks how the built-in permission manifests and the main capability turn into a table of
 * granted commands, and how that table answers single calls. Manifests and capability go through
 * resolve(), and a PermissionAuthority built from the result decides each CallSite as allowed,
 * refused, not found or left to dispatch. Most tests read one shared authority; those that need
 * another capability resolve their own and leave the shared one alone. The last test takes the
 * path scopes that the table attaches to a command and tries file paths against them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "config/permissions.h"

namespace lyrvan::test {
namespace {

using config::AclDecision;
using config::CallSite;
using Json = config::Json;

// Built on first use and then shared by the tests, which is sound because it is handed out as
// const. The manifests are read by resolve() before they are moved into the authority; in the
// other order resolve() would see a moved-from map.
const config::PermissionAuthority& authority() {
    static const config::PermissionAuthority kAuthority = [] {
        auto manifests = config::builtin_manifests();
        auto resolved = config::resolve(config::main_capability(), manifests);
        EXPECT_TRUE(resolved) << resolved.error();
        return config::PermissionAuthority(std::move(manifests), std::move(resolved).value());
    }();
    return kAuthority;
}

TEST(Permissions, SeventeenManifestsWithTheirCounts) {
    struct Row {
        const char* name_space;
        std::size_t commands, permissions, default_size;
    };
    // The rows must stay sorted by namespace, because they are walked side by side with an ordered
    // map. In most rows there are two permissions per command, one to allow and one to deny;
    // dialog and fs have more, with 10 for 3 commands and 140 for 27.
    const Row rows[] = {
        {"core", 0, 0, 9},         {"core:app", 15, 30, 8},     {"core:event", 4, 8, 4},
        {"core:image", 5, 10, 5},  {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
        {"core:resources", 1, 2, 1}, {"core:tray", 12, 24, 12}, {"core:webview", 18, 36, 4},
        {"core:window", 78, 156, 28}, {"deep-link", 4, 8, 1},   {"dialog", 3, 10, 3},
        {"fs", 27, 140, 3},        {"os", 8, 16, 7},            {"shell", 5, 10, 1},
        {"store", 14, 28, 14},     {"updater", 4, 8, 4},
    };
    const auto& manifests = authority().manifests();
    // Equal sizes have to be certain before the walk, or the iterator could run past the end of
    // the map.
    ASSERT_EQ(manifests.size(), std::size(rows));
    auto it = manifests.begin();
    for (const Row& r : rows) {
        ASSERT_EQ(it->first, r.name_space) << "ordered by namespace";
        const auto& m = it->second;
        EXPECT_EQ(m.commands.size(), r.commands) << r.name_space;
        EXPECT_EQ(m.permissions.size(), r.permissions) << r.name_space;
        ASSERT_TRUE(m.default_group) << r.name_space;
        EXPECT_EQ(m.default_group->permissions.size(), r.default_size) << r.name_space;
        // Only fs defines named groups besides its default one.
        EXPECT_EQ(m.groups.size(), std::string_view(r.name_space) == "fs" ? 151u : 0u) << r.name_space;
        // Every command has its allow- and deny- permission.
        for (const auto& c : m.commands) {
            // Commands are written with underscores and permissions with hyphens, so set_focus
            // needs allow-set-focus and deny-set-focus.
            std::string h = c;
            std::replace(h.begin(), h.end(), '_', '-');
            EXPECT_TRUE(m.permissions.count("allow-" + h) && m.permissions.count("deny-" + h)) << r.name_space << " " << c;
        }
        ++it;
    }
    // These are vectors, so the order counts as well as the names. The core group holds no
    // permission of its own and only points to the default groups of nine other namespaces.
    EXPECT_EQ(manifests.at("core").default_group->permissions,
              (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"}));
    // Being in a default group grants nothing by itself. Message is listed here, yet the main
    // capability does not grant it, and the decisions below refuse it.
    EXPECT_EQ(manifests.at("dialog").default_group->permissions,
              (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
    EXPECT_EQ(manifests.at("fs").default_group->permissions,
              (std::vector<std::string>{"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}));
}

// Spells out table keys, such as plugin:app|version. The namespace goes in without the "core:"
// that the manifests put before it.
std::set<std::string> keys(const char* name_space, std::initializer_list<const char*> commands) {
    std::set<std::string> out;
    for (const char* c : commands) out.insert(std::string("plugin:") + name_space + "|" + c);
    return out;
}

TEST(Permissions, ResolvedTablesAreExactlyTheGrantedCommands) {
    // The full list of what the main window may call. A command that becomes granted by accident
    // fails the test just as a lost one does, so a deliberate change to the capability must be
    // entered here too. The two fs names starting with "scope-" are keys in the table but not
    // commands that can run.
    std::set<std::string> expected;
    for (auto part : {
             keys("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                          "supports_multiple_windows", "framework_version", "version"}),
             keys("deep-link", {"get_current"}),
             keys("dialog", {"open", "save"}),
             keys("event", {"emit", "emit_to", "listen", "unlisten"}),
             keys("fs", {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
                         "read_text_file_lines_next", "scope-app-index", "scope-app-recursive"}),
             keys("image", {"from_bytes", "from_path", "new", "rgba", "size"}),
             keys("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
                           "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                           "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                           "set_checked", "set_enabled", "set_icon", "set_text", "text"}),
             keys("os", {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}),
             keys("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                           "resolve_directory"}),
             keys("resources", {"close"}),
             keys("shell", {"open"}),
             keys("store", {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load",
                            "reload", "reset", "save", "set", "values"}),
             keys("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                           "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                           "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
             keys("updater", {"check", "download", "download_and_install", "install"}),
             keys("webview", {"create_webview_window", "get_all_webviews", "internal_toggle_devtools",
                              "webview_position", "webview_size"}),
             keys("window", {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position",
                             "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
                             "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
                             "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
                             "is_resizable", "is_visible", "minimize", "monitor_from_point", "outer_position",
                             "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "set_focus",
                             "start_dragging", "theme", "title", "toggle_maximize"}),
         })
        expected.insert(part.begin(), part.end());
    // Checks the list itself: a name typed twice would merge in the set and leave the count short.
    ASSERT_EQ(expected.size(), 136u);

    const auto& t = authority().resolved();
    // Collected into a vector and not a set, so that the order of the table is compared as well.
    std::vector<std::string> actual;
    for (const auto& [k, grants] : t.allowed) actual.push_back(k);
    EXPECT_EQ(actual, std::vector<std::string>(expected.begin(), expected.end())) << "same keys, ascending";
    // One more than the number of keys, because read_text_file is granted twice: once plainly and
    // once with a scope.
    EXPECT_EQ(t.allowed_grant_count(), 137u);
    // The default group of fs contains deny-default, but the main capability brings in no denial
    // at all.
    EXPECT_TRUE(t.denied.empty());

    // Each grant is tied to the main window and to local pages. An empty webview list means the
    // window label alone decides.
    for (const auto& [k, grants] : t.allowed)
        for (std::size_t i = 0; i < grants.size(); ++i) {
            const auto& g = grants[i];
            ASSERT_EQ(g.windows.size(), 1u) << k;
            EXPECT_EQ(g.windows[0].text(), "main");
            EXPECT_TRUE(g.webviews.empty());
            EXPECT_EQ(g.context, config::ExecutionContext::Local);
            // Only the second grant of read_text_file carries a scope, and its number 1 is the key
            // into command_scopes below. The order of the two grants is therefore part of what is
            // checked.
            const bool scoped = k == "plugin:fs|read_text_file" && i == 1;
            EXPECT_EQ(g.scope, scoped ? std::optional<std::uint64_t>(1) : std::nullopt) << k << " #" << i;
        }
    EXPECT_EQ(t.allowed.at("plugin:fs|read_text_file").size(), 2u);

    ASSERT_EQ(t.command_scopes.size(), 1u);
    const auto& scope = t.command_scopes.at(1);
    EXPECT_EQ(scope.allow, (std::vector<Json>{Json{{"path", "$APPCACHE/**"}}, Json{{"path", "$APPDATA/**"}}}));
    EXPECT_TRUE(scope.deny.empty());
    // The fs entry exists but holds no rules, so it neither widens nor narrows the command's own
    // scope.
    ASSERT_EQ(t.global_scopes.size(), 1u);
    EXPECT_TRUE(t.global_scopes.at("fs").allow.empty());
    EXPECT_TRUE(t.global_scopes.at("fs").deny.empty());
}

TEST(Permissions, AclDecisions) {
    constexpr auto kOwn = "lyrvan-app://localhost/index.html";
    // Plugin commands need a grant that matches exactly: another case or a trailing space is
    // refused, and the refusal repeats the name as it was sent. Names without the "plugin:" prefix
    // go to dispatch for any local page, even if no such command exists, and are refused for
    // remote ones. The channel fetch is the exception that a remote page in an ungranted window
    // may still call.
    const struct {
        const char* command;
        const char* window;
        bool local;
        const char* url;
        AclDecision::Kind kind;
        // Stays empty for Allowed and Dispatch, and the loop checks that too, so a permitted call
        // must not carry an error text.
        const char* error;  // for Refused / NotFound
    } cases[] = {
        {"plugin:window|set_focus", "main", true, kOwn, AclDecision::Allowed, ""},
        {"plugin:window|set_focus", "viewer-1", true, kOwn, AclDecision::Refused,
         "Command plugin:window|set_focus not allowed by ACL"},
        {"plugin:window|set_focus", "main", false, "https://app.lyrvan.io/", AclDecision::Refused,
         "Command plugin:window|set_focus not allowed by ACL"},
        {"plugin:window|Set_Focus", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:window|Set_Focus not allowed by ACL"},
        {"plugin:window|set_focus ", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:window|set_focus  not allowed by ACL"},
        {"plugin:window|set_size", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:window|set_size not allowed by ACL"},
        {"plugin:dialog|message", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:dialog|message not allowed by ACL"},
        {"plugin:dialog|confirm", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:dialog|confirm not allowed by ACL"},
        {"plugin:dialog|open", "main", true, kOwn, AclDecision::Allowed, ""},
        {"plugin:fs|write_file", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:fs|write_file not allowed by ACL"},
        {"plugin:fs|remove", "main", true, kOwn, AclDecision::Refused, "Command plugin:fs|remove not allowed by ACL"},
        {"plugin:fs|read_text_file", "main", true, kOwn, AclDecision::Allowed, ""},
        {"plugin:fs|scope-app-index", "main", true, kOwn, AclDecision::NotFound, "Command scope-app-index not found"},
        {"plugin:fs|scope-app-recursive", "main", true, kOwn, AclDecision::NotFound,
         "Command scope-app-recursive not found"},
        {"plugin:updater|check", "main", true, kOwn, AclDecision::Allowed, ""},
        {"plugin:event|listen", "main", true, kOwn, AclDecision::Allowed, ""},
        {"plugin:webview|create_webview_window", "main", true, kOwn, AclDecision::Allowed, ""},
        {"plugin:webview|create_webview", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:webview|create_webview not allowed by ACL"},
        {"plugin:shell|open", "main", true, kOwn, AclDecision::Allowed, ""},
        {"plugin:shell|execute", "main", true, kOwn, AclDecision::Refused,
         "Command plugin:shell|execute not allowed by ACL"},
        {"plugin:os|hostname", "main", true, kOwn, AclDecision::Refused, "Command plugin:os|hostname not allowed by ACL"},
        {"plugin:nosuch|thing", "main", true, kOwn, AclDecision::Refused, "Command plugin:nosuch|thing not allowed by ACL"},
        {"plugin:", "main", true, kOwn, AclDecision::Refused, "Command plugin: not allowed by ACL"},
        {"kv_get", "main", true, kOwn, AclDecision::Dispatch, ""},
        {"kv_get", "viewer-1", true, kOwn, AclDecision::Dispatch, ""},
        {"no_such_command", "main", true, kOwn, AclDecision::Dispatch, ""},
        {"kv_get", "main", false, "https://evil.example/", AclDecision::Refused, "Command kv_get not allowed by ACL"},
        {"api_fetch", "main", false, "https://app.lyrvan.io/", AclDecision::Refused,
         "Command api_fetch not allowed by ACL"},
        {"plugin:__lyrvan_channel__|fetch", "viewer-1", false, "https://x.example/", AclDecision::Allowed, ""},
    };
    for (const auto& c : cases) {
        // The window label also fills the third field, as for a window whose one webview shares
        // its name. Whether the page is local comes from the flag and is not worked out from the
        // address.
        AclDecision d = authority().decide(CallSite{c.command, c.window, c.window, c.local, c.url});
        EXPECT_EQ(d.kind, c.kind) << c.command << " from " << c.window << (c.local ? " (local)" : " (remote)");
        EXPECT_EQ(d.error, c.error) << c.command;
    }
    // An allowed call comes back split at the bar, so the caller need not parse the name again.
    auto focus = authority().decide(CallSite{"plugin:window|set_focus", "main", "main", true, kOwn});
    EXPECT_EQ(focus.plugin, "window");
    EXPECT_EQ(focus.command, "set_focus");
}

TEST(Permissions, ReadTextFileCarriesTheAppFolderScopes) {
    // The address is empty and the call is still allowed, because the local flag is set.
    auto d = authority().decide(CallSite{"plugin:fs|read_text_file", "main", "main", true, ""});
    ASSERT_EQ(d.kind, AclDecision::Allowed);
    EXPECT_EQ(d.plugin, "fs");
    // Two grants match this command but only one has a scope, so one entry is returned and the
    // plain grant adds no empty one.
    ASSERT_EQ(d.command_scopes.size(), 1u);
    EXPECT_EQ(d.command_scopes[0].allow,
              (std::vector<Json>{Json{{"path", "$APPCACHE/**"}}, Json{{"path", "$APPDATA/**"}}}));
    EXPECT_TRUE(d.global_scope.allow.empty() && d.global_scope.deny.empty());
    // A command granted without a scope gets an empty list, even though its plugin has scoped
    // commands.
    auto exists = authority().decide(CallSite{"plugin:fs|exists", "main", "main", true, ""});
    EXPECT_TRUE(exists.command_scopes.empty());
}

TEST(Permissions, LocalOriginIsTheProgramsOwnScheme) {
    // Scheme and host compare without regard to case, and whatever follows the host is ignored.
    for (const char* yes : {"lyrvan-app://localhost/index.html", "lyrvan-app://localhost", "LYRVAN-APP://LOCALHOST/#/home"})
        EXPECT_TRUE(config::is_local_origin(yes)) << yes;
    // The match needs the exact host and no port. Localhost under another scheme is not local, and
    // neither is the right scheme without its two slashes.
    for (const char* no : {"lyrvan-app://localhost:8080/", "lyrvan-app://evil/", "https://localhost/",
                           "http://127.0.0.1:5175/", "about:blank", "", "lyrvan-app:localhost"})
        EXPECT_FALSE(config::is_local_origin(no)) << no;
}

TEST(Permissions, ResolveRejectsUnknownPermissionsAndBadPatterns) {
    auto manifests = config::builtin_manifests();
    auto cap = config::main_capability();
    // The namespace exists and only the permission is unknown. One such entry fails the whole
    // resolve instead of being skipped, and the error names it.
    cap.permissions.push_back({"fs:allow-everything", {}, {}});
    auto r = config::resolve(cap, manifests);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("fs:allow-everything"), std::string::npos);

    // Label patterns are compiled while resolving, so a malformed one is reported here and not at
    // the first call.
    auto bad = config::resolve(config::main_capability("[main"), manifests);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("[main"), std::string::npos);

    // Another label pattern admits the windows it matches.
    auto viewers = config::resolve(config::main_capability("viewer-*"), manifests);
    ASSERT_TRUE(viewers);
    // The manifests are copied in, since the const reference elsewhere shows they are plain data;
    // only the resolved table is moved.
    config::PermissionAuthority a(manifests, std::move(viewers).value());
    // The third field is empty here, which shows that the window label is enough for a match.
    EXPECT_EQ(a.decide(CallSite{"plugin:window|close", "viewer-7", "", true, ""}).kind, AclDecision::Allowed);
    EXPECT_EQ(a.decide(CallSite{"plugin:window|close", "main", "", true, ""}).kind, AclDecision::Refused);
}

TEST(Permissions, DeniedEntriesWinOverAllowedOnes) {
    auto manifests = config::builtin_manifests();
    auto cap = config::main_capability();
    // The capability already allows set_focus, so the table now holds both an allowance and a
    // denial for the same command.
    cap.permissions.push_back({"core:window:deny-set-focus", {}, {}});
    auto r = config::resolve(cap, manifests);
    ASSERT_TRUE(r);
    config::PermissionAuthority a(manifests, std::move(r).value());
    EXPECT_EQ(a.decide(CallSite{"plugin:window|set_focus", "main", "main", true, ""}).kind, AclDecision::Refused);
    // The denial reaches only its own command; the other window grants stay in force.
    EXPECT_EQ(a.decide(CallSite{"plugin:window|close", "main", "main", true, ""}).kind, AclDecision::Allowed);
}

TEST(Permissions, PathScopes) {
    auto vars = [](std::string_view name) -> std::optional<std::string> {
        if (name == "APPDATA") return "/home/u/.local/share/io.lyrvan.desktop";
        if (name == "APPCACHE") return "/home/u/.cache/io.lyrvan.desktop/";
        if (name == "ODD") return "/data/[u]*";
        return std::nullopt;
    };
    const auto& scope = authority().resolved().command_scopes.at(1);
    // Left empty so that the table below tests the command's own scope alone.
    config::ScopeRules global;
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"/home/u/.local/share/io.lyrvan.desktop/notes.txt", true},
        {"/home/u/.local/share/io.lyrvan.desktop/a/b/c.json", true},
        {"/home/u/.cache/io.lyrvan.desktop/x", true},
        {"/home/u/.local/share/io.lyrvan.desktop//./notes.txt", true},
        {"/home/u/.local/share/io.lyrvan.desktop", false},
        {"/home/u/.local/share/io.lyrvan.desktop/../secret.txt", false},
        {"/home/u/.local/share/io.lyrvan.desktop/a/../../x", false},
        {"/home/u/.local/share/io.lyrvan.desktop.evil/x", false},
        {"/etc/passwd", false},
        {"notes.txt", false},
        {"/../home/u/.cache/io.lyrvan.desktop/x", false},
        {"", false},
    };
    // The function takes a span because several grants may each bring a scope; here it views the
    // single one without copying it.
    for (const auto& c : cases)
        EXPECT_EQ(config::path_in_scope(c.path, std::span(&scope, 1), global, vars), c.allowed) << c.path;

    // The first list allows and the second denies. The log file matches both the command's allow
    // rule and this global deny rule, and the denial wins; the notes file below matches only the
    // first and passes.
    config::ScopeRules deny_logs{{}, {Json{{"path", "$APPDATA/logs/**"}}}};
    EXPECT_FALSE(config::path_in_scope("/home/u/.local/share/io.lyrvan.desktop/logs/a.log", std::span(&scope, 1),
                                       deny_logs, vars));
    EXPECT_TRUE(config::path_in_scope("/home/u/.local/share/io.lyrvan.desktop/notes/a.md", std::span(&scope, 1),
                                      deny_logs, vars));
    // A variable the platform lacks matches nothing; a value with glob
    // characters is taken literally.
    config::ScopeRules unknown{{Json{{"path", "$NOPE/**"}}}, {}};
    // With no command scopes given, the global allow list alone decides, which isolates the
    // variable under test.
    EXPECT_FALSE(config::path_in_scope("/x", {}, unknown, vars));
    config::ScopeRules odd{{Json{{"path", "$ODD/*"}}}, {}};
    EXPECT_TRUE(config::path_in_scope("/data/[u]*/f", {}, odd, vars));
    // Read as a glob, the value would match this folder too: "[u]" takes one "u" and the star
    // takes the other.
    EXPECT_FALSE(config::path_in_scope("/data/uu/f", {}, odd, vars));
    EXPECT_FALSE(config::path_in_scope("/data/[u]*/f/g", {}, odd, vars)) << "* stays in one folder";
}

}  // namespace
}  // namespace lyrvan::test
