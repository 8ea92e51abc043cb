#include "shell_open.h"

#include <glib.h>

#include "gobject_ptr.h"
#include "link_policy.h"

namespace lyrvan::fw {

std::string refused_address_text(const std::string& address) {
    return "refused to open `" + address + "`: only http, https, mailto and tel addresses are opened";
}

Status open_with_default_app(const std::string& address) {
    // The launcher gets the address as the check read it, never the text as
    // sent: blanks or controls that the parser skips (a leading space reads
    // as a file path to xdg-open, a line break as a second address) are gone.
    auto text = external_address_text(address);
    if (!text) return make_error(refused_address_text(address));
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(text->c_str()), nullptr};
    GError* raw = nullptr;
    gboolean ok = g_spawn_async(nullptr, argv, nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                         G_SPAWN_STDERR_TO_DEV_NULL),
                                nullptr, nullptr, nullptr, &raw);
    GErrorPtr err(raw);
    if (!ok) return make_error(std::string("failed to open the address: ") + (err ? err->message : "unknown error"));
    return ok_status();
}

// ---- reporting the launcher's end ---------------------------------------------------

std::string launcher_failed_text(int exit_status) {
    const char* why;
    switch (exit_status) {
        case 2: why = "the address could not be found"; break;
        case 3: why = "no program to open it is set up"; break;
        case 4: why = "the program that opens it failed"; break;
        default: why = "the launcher failed"; break;
    }
    return std::string("could not open the address: ") + why + " (xdg-open ended with status " +
           std::to_string(exit_status) + ")";
}

std::string launcher_missing_text(const std::string& why) {
    return "could not open the address: the launcher xdg-open could not be started (" + why + ")";
}

namespace {

// One launch being watched: answered by whichever comes first, the launcher's
// exit or the grace period; the exit is always waited for, so no zombie stays.
struct Launch {
    std::function<void(Status)> done;
    guint grace = 0;
    void answer(Status st) {
        if (!done) return;
        auto d = std::move(done);
        done = nullptr;
        d(std::move(st));
    }
};

void on_launcher_exit(GPid pid, gint wait_status, gpointer data) {
    auto* launch = static_cast<Launch*>(data);
    if (launch->grace) g_source_remove(launch->grace);
    launch->grace = 0;
    GError* raw = nullptr;
    const bool ok = g_spawn_check_wait_status(wait_status, &raw);
    GErrorPtr err(raw);
    if (ok) launch->answer(ok_status());
    else if (err && err->domain == G_SPAWN_EXIT_ERROR) launch->answer(make_error(launcher_failed_text(err->code)));
    else launch->answer(make_error(launcher_missing_text(err ? err->message : "it ended abnormally")));
    g_spawn_close_pid(pid);
    delete launch;
}

gboolean on_launcher_grace(gpointer data) {
    auto* launch = static_cast<Launch*>(data);
    launch->grace = 0;
    launch->answer(ok_status());
    return G_SOURCE_REMOVE;
}

}  // namespace

void open_with_default_app_reporting(const std::string& address, std::function<void(Status)> done, unsigned grace_ms) {
    // The launcher gets the address as it was checked and written out again,
    // never the page's raw text.
    const auto text = external_address_text(address);
    if (!text) {
        done(make_error(refused_address_text(address)));
        return;
    }
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(text->c_str()), nullptr};
    GPid pid = 0;
    GError* raw = nullptr;
    gboolean started = g_spawn_async(nullptr, argv, nullptr,
                                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                     nullptr, nullptr, &pid, &raw);
    GErrorPtr err(raw);
    if (!started) {
        done(make_error(launcher_missing_text(err ? err->message : "unknown error")));
        return;
    }
    auto* launch = new Launch{std::move(done)};
    launch->grace = g_timeout_add(grace_ms, on_launcher_grace, launch);
    g_child_watch_add(pid, on_launcher_exit, launch);
}

}  // namespace lyrvan::fw
