/*
 * Implements the plug-ins that answer the page's commands or tie the process to the desktop. A
 * handler returns false for a command it does not know; otherwise it returns true and settles the
 * call through ok or fail, at once or later from a GLib main-loop callback. setup has to come
 * first, as it stores what later steps read, such as the App pointer. App carries what is shared:
 * start arguments, settings, windows and the paths picked in a dialog.
 */
#include "plugins.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "command_args.h"
#include "fs_scope.h"
#include "gobject_ptr.h"
#include "shell_open.h"
#include "single_instance.h"
#include "window.h"

namespace lyrvan::fw {

namespace {

// Gives a null value when the payload is no JSON object or lacks the key, so callers test the type
// of the result. The member is copied out of the payload.
Json payload_member(const CommandCall& call, const char* key) {
    if (auto* j = std::get_if<Json>(&call.payload); j && j->is_object()) {
        auto it = j->find(key);
        if (it != j->end()) return *it;
    }
    return nullptr;
}

// ---- single instance ------------------------------------------------------------

class SingleInstance : public Plugin {
public:
    explicit SingleInstance(SecondInstanceCallback cb) : cb_(std::move(cb)) {}
    ~SingleInstance() override {
        // The watch goes before the descriptor is handed back, since the main loop must not poll a
        // number that may be closed and reused. A source_ of 0 means that setup never began to
        // listen.
        if (source_) g_source_remove(source_);
        // No socket is left behind: the next start finds none and becomes the first copy.
        instance::release(dir_, listen_fd_);
        if (own_dir_) {
            ::unlink((dir_ + "/instance.sock").c_str());
            ::unlink((dir_ + "/instance.lock").c_str());
            ::rmdir(dir_.c_str());
        }
    }
    std::string name() const override { return "single-instance"; }

    // Claims the identifier's socket folder, with three outcomes: another copy took the arguments
    // and this process ends, no claim is possible and the program runs without the feature, or
    // this copy listens for later starts. The watch keeps a bare this, so the object must stay at
    // its address until the destructor removes it.
    Status setup(App& app) override {
        app_ = &app;
        char cwd[PATH_MAX];
        instance::Handover h{app.spec().argv, ::getcwd(cwd, sizeof cwd) ? cwd : ""};
        // A start under WebDriver keeps a folder of its own: it never hands
        // over to, or takes over from, a copy the user runs.
        own_dir_ = !app.spec().automated_window.empty();
        dir_ = instance::socket_dir(app.spec().identifier);
        if (own_dir_) dir_ += "-automation-" + std::to_string(::getpid());
        auto claim = instance::claim(dir_, h, 5000);
        if (claim.role == instance::Role::HandedOver) {
            // The running copy has the arguments; this copy ends before any
            // other plug-in or window exists.
            std::fflush(nullptr);
            // _Exit runs no destructors, so this object never calls release on a folder that the
            // running copy owns. It need not flush stdio either, hence the fflush before it.
            std::_Exit(0);
        }
        if (claim.role == instance::Role::Standalone) {
            std::fprintf(stderr, "single-instance handling is off: %s\n", claim.note.c_str());
            return ok_status();
        }
        listen_fd_ = claim.listen_fd;
        source_ = g_unix_fd_add(listen_fd_, G_IO_IN, on_accept, this);
        return ok_status();
    }

private:
    // One incoming hand-over, allocated by on_accept and freed only in finish. A source number of
    // 0 means that finish has nothing to remove for it.
    struct Conn {
        SingleInstance* owner;
        int fd;
        instance::FrameReader reader;
        guint io = 0, timer = 0;
    };

    static gboolean on_accept(gint fd, GIOCondition, gpointer data) {
        auto* self = static_cast<SingleInstance*>(data);
        int c = instance::accept_peer(fd);
        if (c < 0) return G_SOURCE_CONTINUE;
        auto* conn = new Conn{self, c, {}, 0, 0};
        conn->io = g_unix_fd_add(c, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_data, conn);
        // The ten seconds run from the accept and are not extended by arriving data, so a slow or
        // silent peer is dropped when they end.
        conn->timer = g_timeout_add_seconds(10, on_timeout, conn);
        return G_SOURCE_CONTINUE;
    }

    // Ends a connection from either callback. The caller first zeroes the number of the source it
    // is running in, because that one goes away through G_SOURCE_REMOVE; the other is removed
    // here, so it cannot fire on the freed Conn.
    static void finish(Conn* conn) {
        if (conn->io) g_source_remove(conn->io);
        if (conn->timer) g_source_remove(conn->timer);
        ::close(conn->fd);
        delete conn;
    }

    static gboolean on_timeout(gpointer data) {
        auto* conn = static_cast<Conn*>(data);
        conn->timer = 0;
        finish(conn);
        return G_SOURCE_REMOVE;
    }

    // Reads until the socket would block, the frame is complete or bad, or the peer has gone.
    // Partial data stays in conn->reader between wake-ups: a 10000-byte message may come as 4096,
    // 4096 and 1808 bytes and is complete only after the third. The loop depends on accept_peer
    // giving a non-blocking socket, as recv would otherwise stall the main loop.
    static gboolean on_data(gint fd, GIOCondition, gpointer data) {
        auto* conn = static_cast<Conn*>(data);
        char buf[4096];
        while (true) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                auto st = conn->reader.feed(std::string_view(buf, static_cast<size_t>(n)));
                if (st == instance::FrameReader::State::Bad) break;
                if (st == instance::FrameReader::State::Done) {
                    const auto& h = conn->reader.result();
                    SingleInstance* self = conn->owner;
                    // The acknowledgement follows the callback, so the sender hears back only once
                    // the callback has returned. h refers into conn->reader and is valid until
                    // finish deletes the connection.
                    if (self->cb_) self->cb_(*self->app_, h.argv, h.cwd);
                    char ack = instance::kAck;
                    (void)::send(fd, &ack, 1, MSG_NOSIGNAL);
                    break;
                }
                continue;
            }
            // Nothing more for now: the watch and the Conn stay for the next wake-up. Leaving the
            // loop by break, as at end of stream when recv gives 0, closes the connection.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        conn->io = 0;
        finish(conn);
        return G_SOURCE_REMOVE;
    }

    SecondInstanceCallback cb_;
    App* app_ = nullptr;
    std::string dir_;
    bool own_dir_ = false;
    int listen_fd_ = -1;
    guint source_ = 0;
};

// ---- shell ------------------------------------------------------------------------

class Shell : public Plugin {
public:
    std::string name() const override { return "shell"; }
    bool handle(std::string_view command, CommandCall& call) override {
        if (command != "open") return false;
        auto path = extract_command_arg("open", "path", call.payload);
        if (!path) {
            call.fail(path.error());
            return true;
        }
        // The page learns whether a browser could be opened: a missing or
        // failing launcher is its error, not a silent success.
        open_with_default_app_reporting(*path, [call](Status st) mutable {
            // Works on a copy of the call, since handle may have returned long before. A launcher
            // that outlasts the grace time counts as success, so only an early failure reaches the
            // page; a refused address gets here before handle returns.
            if (st) call.ok();
            else call.fail(st.error());
        });
        return true;
    }
};

// ---- dialog ------------------------------------------------------------------------

class Dialog : public Plugin {
public:
    std::string name() const override { return "dialog"; }
    // Builds and shows the chooser; the answer comes from on_response. It is null unless the user
    // accepts, a list for "multiple", otherwise one path. "directory" and "multiple" count for
    // "open" only.
    bool handle(std::string_view command, CommandCall& call) override {
        if (command != "open" && command != "save") return false;
        const bool save = command == "save";
        Json options = payload_member(call, "options");
        if (!options.is_object()) options = Json::object();
        const bool directory = !save && options.value("directory", false);
        const bool multiple = !save && options.value("multiple", false);
        std::string title = options.value("title", std::string(save ? "Save File" : directory ? "Open Folder" : "Open File"));

        App* app = call.app;
        Window* parent = app->window(call.window_label);
        GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkWidget* d = gtk_file_chooser_dialog_new(title.c_str(), parent ? GTK_WINDOW(parent->widget()) : nullptr,
                                                   action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                   save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        if (options.contains("defaultPath") && options["defaultPath"].is_string()) {
            std::string def = options["defaultPath"].get<std::string>();
            // A bare name such as "song.txt" only fills in the name field of a save dialog and
            // leaves the folder alone. For "/tmp/new/song.txt", where the file need not exist yet,
            // the save branch below sets the folder "/tmp/new" and the name "song.txt" separately.
            if (save && def.find('/') == std::string::npos) gtk_file_chooser_set_current_name(chooser, def.c_str());
            else if (g_file_test(def.c_str(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, def.c_str());
            else if (save) {
                GCharPtr dir(g_path_get_dirname(def.c_str()));
                GCharPtr base(g_path_get_basename(def.c_str()));
                gtk_file_chooser_set_current_folder(chooser, dir.get());
                gtk_file_chooser_set_current_name(chooser, base.get());
            } else {
                gtk_file_chooser_set_filename(chooser, def.c_str());
            }
        }
        if (options.contains("filters") && options["filters"].is_array()) {
            for (const auto& f : options["filters"]) {
                if (!f.is_object()) continue;
                GtkFileFilter* filter = gtk_file_filter_new();
                gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
                if (f.contains("extensions") && f["extensions"].is_array())
                    for (const auto& e : f["extensions"])
                        if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
                gtk_file_chooser_add_filter(chooser, filter);
            }
        }
        // The call now belongs to Pending, which on_response frees, so the local call must not be
        // answered or read after this line. What is needed from it, such as the window label, was
        // taken earlier.
        auto* pending = new Pending{app, std::move(call), save, multiple};
        g_signal_connect(d, "response", G_CALLBACK(on_response), pending);
        gtk_window_set_modal(GTK_WINDOW(d), TRUE);
        gtk_widget_show(d);
        App::drive_dialog(GTK_DIALOG(d));
        return true;
    }

private:
    struct Pending {
        App* app;
        CommandCall call;
        bool save, multiple;
    };

    static void on_response(GtkDialog* d, gint response, gpointer data) {
        std::unique_ptr<Pending> p(static_cast<Pending*>(data));
        // Destroying the dialog must not bring a second response carrying the Pending that the
        // unique_ptr frees on return.
        g_signal_handlers_disconnect_by_data(d, data);
        Json answer = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
            std::vector<std::string> paths;
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            for (GSList* it = files; it; it = it->next) {
                paths.emplace_back(static_cast<char*>(it->data));
                g_free(it->data);
            }
            g_slist_free(files);
            // What the user picked may be read later through "allow_file".
            for (const auto& path : paths)
                if (auto c = canonical_or_ancestor(path)) p->app->record_user_pick(*c);
            if (p->multiple) {
                answer = Json::array();
                for (const auto& path : paths) answer.push_back(path);
            } else if (!paths.empty()) {
                answer = paths.front();
            }
        }
        gtk_widget_destroy(GTK_WIDGET(d));
        p->call.ok(answer);
    }
};

// ---- file system ---------------------------------------------------------------

std::string forbidden_text(const std::string& path) { return "forbidden path: " + path; }

class Fs : public Plugin {
public:
    std::string name() const override { return "fs"; }
    bool handle(std::string_view command, CommandCall& call) override {
        if (command != "read_text_file" && command != "read_file" && command != "exists" && command != "read_dir")
            return false;
        const std::string cmd(command);
        auto path = extract_command_arg(cmd, "path", call.payload);
        if (!path) {
            call.fail(path.error());
            return true;
        }
        Json options = payload_member(call, "options");
        if (options.is_object() && options.contains("baseDir") && !options["baseDir"].is_null()) {
            call.fail("base folders are not supported; pass an absolute path");
            return true;
        }
        if (path->empty() || (*path)[0] != '/') {
            call.fail("the path must be absolute: " + *path);
            return true;
        }
        App& app = *call.app;
        // Every check runs on the canonical path, so a link inside an
        // admitted folder cannot lead outside it.
        auto canonical = command == "exists" ? canonical_or_ancestor(*path) : canonical_existing(*path);
        // "exists" must be able to answer false, so it accepts a path whose end is missing; the
        // read commands need something that is there.
        if (!canonical) {
            if (command == "exists") call.fail(forbidden_text(*path));
            else call.fail("failed to open file at path: " + *path + " with error: " + std::strerror(ENOENT));
            return true;
        }
        auto allow = resolve_scope_patterns(app, call.scope.allow);
        auto deny = resolve_scope_patterns(app, call.scope.deny);
        // Comes before "exists" answers, so a path outside the scope gives an error and neither
        // true nor false.
        if (!app.fs_scope().permits(*canonical, allow, deny)) {
            call.fail(forbidden_text(*path));
            return true;
        }
        if (command == "exists") {
            call.ok(static_cast<bool>(g_file_test(canonical->c_str(), G_FILE_TEST_EXISTS)));
            return true;
        }
        if (command == "read_dir") {
            GError* raw = nullptr;
            GDir* dir = g_dir_open(canonical->c_str(), 0, &raw);
            GErrorPtr err(raw);
            if (!dir) {
                call.fail("failed to read folder " + *path + ": " + (err ? err->message : ""));
                return true;
            }
            Json entries = Json::array();
            while (const char* n = g_dir_read_name(dir)) {
                std::string full = *canonical + "/" + n;
                // The first two tests follow links and the last does not: a link to a folder
                // reports both isDirectory and isSymlink as true, a dangling link only isSymlink.
                entries.push_back(Json{{"name", n},
                                       {"isDirectory", static_cast<bool>(g_file_test(full.c_str(), G_FILE_TEST_IS_DIR))},
                                       {"isFile", static_cast<bool>(g_file_test(full.c_str(), G_FILE_TEST_IS_REGULAR))},
                                       {"isSymlink", static_cast<bool>(g_file_test(full.c_str(), G_FILE_TEST_IS_SYMLINK))}});
            }
            g_dir_close(dir);
            call.ok(entries);
            return true;
        }
        std::ifstream in(*canonical, std::ios::binary);
        if (!in) {
            call.fail("failed to open file at path: " + *path + " with error: " + std::strerror(errno));
            return true;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string data = ss.str();
        if (command == "read_text_file") {
            call.ok(data);  // invalid UTF-8 reaches the page as U+FFFD
        } else {
            Json bytes = Json::array();
            // unsigned char keeps each element within 0 to 255: the byte 0xFF becomes 255, where a
            // signed char would give -1.
            for (unsigned char c : data) bytes.push_back(c);
            call.ok(bytes);
        }
        return true;
    }
};

// ---- os, store, updater ---------------------------------------------------------

class Os : public Plugin {
public:
    std::string name() const override { return "os"; }
    bool handle(std::string_view command, CommandCall& call) override {
        if (command == "platform" || command == "os_type") call.ok("linux");
        else if (command == "arch") call.ok("x86_64");
        else if (command == "family") call.ok("unix");
        else if (command == "exe_extension") call.ok("");
        else if (command == "version") {
            struct utsname u {};
            call.ok(::uname(&u) == 0 ? std::string(u.release) : std::string());
        } else if (command == "locale") {
            // Passing nullptr asks for the current locale without changing it, so the result
            // depends on what the process has set before; until then it is "C", which answers
            // null.
            const char* l = std::setlocale(LC_MESSAGES, nullptr);
            std::string s = l ? l : "";
            if (s.empty() || s == "C" || s == "POSIX") {
                call.ok(nullptr);
                return true;
            }
            // "de_AT.UTF-8" loses its encoding and becomes "de_AT", then "de-AT". Without a dot,
            // find gives npos and the whole name is kept.
            s = s.substr(0, s.find('.'));
            for (auto& c : s)
                if (c == '_') c = '-';
            call.ok(s);
        } else {
            return false;
        }
        return true;
    }
};

// No store is declared and the page never calls one: every command is
// answered "not found".
class Store : public Plugin {
public:
    std::string name() const override { return "store"; }
};

// Configured with its endpoint and key; nothing ever asks it to check.
class Updater : public Plugin {
public:
    std::string name() const override { return "updater"; }
    Status setup(App& app) override {
        auto it = app.spec().plugin_settings.find("updater");
        if (it != app.spec().plugin_settings.end() && it->second.is_object()) {
            endpoints_ = it->second.value("endpoints", Json::array());
            pubkey_ = it->second.value("pubkey", std::string());
        }
        return ok_status();
    }

private:
    Json endpoints_;
    std::string pubkey_;
};

}  // namespace

// ---- deep link ---------------------------------------------------------------------

Status DeepLinkPlugin::setup(App& app) {
    app_ = &app;
    auto it = app.spec().plugin_settings.find("deep-link");
    links_ = std::make_unique<DeepLinks>(
        DeepLinks::schemes_from_settings(it == app.spec().plugin_settings.end() ? Json() : it->second));
    // A start by a link makes it current before the page loads.
    links_->handle_args(app.spec().argv);
    return ok_status();
}

// Lets the page learn of a link that started the program, since setup raises no event for it.
// Before setup the answer is null.
bool DeepLinkPlugin::handle(std::string_view command, CommandCall& call) {
    if (command != "get_current") return false;
    call.ok(links_ ? links_->current() : Json(nullptr));
    return true;
}

// Unlike setup, this announces the link, with an array holding the one URL as payload. Arguments
// without a usable link emit nothing, and a call before setup does nothing.
void DeepLinkPlugin::handle_args(const std::vector<std::string>& argv) {
    if (!links_ || !app_) return;
    if (auto url = links_->handle_args(argv)) app_->emit("deep-link://new-url", Json::array({*url}));
}

// A value may be a plain string or an object with a "path" string; anything else becomes an empty
// text, which matches no prefix and is skipped.
std::vector<std::string> resolve_scope_patterns(const App& app, const std::vector<Json>& values) {
    std::vector<std::string> out;
    // Patterns are compared with canonical paths, so the folder must be canonical too. Escaping
    // makes a "*" or "[" in its name stand for itself, while the part after the variable keeps its
    // wildcards. A folder that cannot be resolved drops its value.
    auto folder = [&](const std::string& dir) -> std::optional<std::string> {
        auto c = canonical_existing(dir);
        return c ? std::optional<std::string>(escape_glob(*c)) : std::nullopt;
    };
    for (const auto& v : values) {
        std::string p = v.is_object() && v.contains("path") && v["path"].is_string() ? v["path"].get<std::string>()
                        : v.is_string()                                           ? v.get<std::string>()
                                                                                  : std::string();
        std::optional<std::string> base;
        std::string rest;
        if (p.rfind("$APPDATA", 0) == 0) {
            base = folder(app.data_dir());
            rest = p.substr(8);
        } else if (p.rfind("$APPCACHE", 0) == 0) {
            base = folder(app.cache_dir());
            rest = p.substr(9);
        } else {
            continue;  // other folders are not ours to admit
        }
        if (base && (rest.empty() || rest[0] == '/')) out.push_back(*base + rest);
    }
    return out;
}

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback cb) {
    return std::make_unique<SingleInstance>(std::move(cb));
}
std::unique_ptr<Plugin> shell_plugin() { return std::make_unique<Shell>(); }
std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<Dialog>(); }
std::unique_ptr<Plugin> fs_plugin() { return std::make_unique<Fs>(); }
std::unique_ptr<Plugin> os_plugin() { return std::make_unique<Os>(); }
std::unique_ptr<Plugin> store_plugin() { return std::make_unique<Store>(); }
std::unique_ptr<Plugin> deep_link_plugin() { return std::make_unique<DeepLinkPlugin>(); }
std::unique_ptr<Plugin> updater_plugin() { return std::make_unique<Updater>(); }

}  // namespace lyrvan::fw
